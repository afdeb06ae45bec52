# A second compiler's view of the code: every source of the targets named
# is compiled once more by clang in syntax-only mode, as a step of the build
# (target clang_syntax, part of the default build), so that code only GCC
# accepts fails the build of the tree that runs the tests, and not only the
# clang build of `make fuzz`. Each source is a build step of its own, with
# the include folders and definitions of its target and a dependency file,
# so the checks run in parallel with the other steps and again only when a
# source or a header it includes changed. Without clang the check is left
# out, and configuring says so.
function(stepcairn_clang_syntax_check)
  find_program(STEPCAIRN_CLANGXX NAMES clang++ clang++-14 DOC "clang for the syntax check of the sources")
  if(NOT STEPCAIRN_CLANGXX)
    message(STATUS "clang++ not found: the sources are not checked with clang (Debian package clang)")
    return()
  endif()
  # The compiler's own folders stay out of -I, where they would come before
  # the standard library's headers.
  set(implicit "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(REGEX REPLACE "([.+])" "\\\\\\1" dir "${dir}")
    list(APPEND implicit "${dir}")
  endforeach()
  list(JOIN implicit "|" implicit)
  # The standard headers most sources include are parsed once, into a
  # precompiled header each check loads (clang reads from it only what a
  # source uses): parsing them again for every source was most of the
  # check's time.
  set(std_header ${CMAKE_BINARY_DIR}/clang-syntax/std_headers.h)
  set(std_pch ${CMAKE_BINARY_DIR}/clang-syntax/std_headers.pch)
  set(std_includes "")
  foreach(h algorithm array atomic bit chrono cmath cstddef cstdint cstdio cstdlib cstring filesystem
            functional limits map memory mutex new numbers optional span string string_view thread
            utility vector)
    string(APPEND std_includes "#include <${h}>\n")
  endforeach()
  file(CONFIGURE OUTPUT ${std_header} CONTENT "${std_includes}")
  # The tables built at compile time need more evaluation steps than clang
  # allows by default.
  set(clang_options -std=c++20 -fconstexpr-steps=100000000 -Wall -Wextra)
  add_custom_command(
    OUTPUT ${std_pch}
    COMMAND ${STEPCAIRN_CLANGXX} ${clang_options} -x c++-header ${std_header} -o ${std_pch}
            -MD -MF ${std_pch}.d -MT ${std_pch}
    DEPENDS ${std_header}
    DEPFILE ${std_pch}.d
    COMMENT "clang syntax check: standard headers"
    VERBATIM)
  set(stamps "")
  set(seen "")
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(includes "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>")
    if(implicit)
      set(includes "$<FILTER:${includes},EXCLUDE,^(${implicit})/?$>")
    endif()
    set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc)$")
        continue()
      endif()
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      if(source IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${source})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
      # Definitions given to this one source (the product version).
      get_source_file_property(source_definitions ${source} COMPILE_DEFINITIONS)
      if(NOT source_definitions)
        set(source_definitions "")
      endif()
      list(TRANSFORM source_definitions PREPEND "-D")
      set(stamp ${CMAKE_BINARY_DIR}/clang-syntax/${name}.ok)
      add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${STEPCAIRN_CLANGXX} ${clang_options} -fsyntax-only -include-pch ${std_pch}
                "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>" ${source_definitions}
                -MD -MF ${stamp}.d -MT ${stamp} ${source}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${source} ${std_pch}
        DEPFILE ${stamp}.d
        COMMENT "clang syntax check of ${name}"
        COMMAND_EXPAND_LISTS VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
  endforeach()
  add_custom_target(clang_syntax ALL DEPENDS ${stamps})
endfunction()
