# One static library per source layer, holding every .cpp below its folders.
# A layer without sources yet is an interface library, so that dependants
# link the same way before and after it gets code. Folders named after
# EXCLUDE belong to another target.
function(stepcairn_layer name dirs deps extlibs)
  cmake_parse_arguments(LAYER "" "" "EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS LAYER_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${deps} ${extlibs})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${deps} ${extlibs})
  endif()
endfunction()
