# Checks the one-way dependency direction of the source layers:
# Host -> Shared/AAXWrapper -> Stepcairn/Plugin -> Shared/ZMLib -> Platform,
# and inside the plug-in: the plug-in object and its editor -> the engine ->
# the effects. A file may include headers of its own layer and of the layers
# after it. DSP code stays free of host, editor, GUI and platform headers, and
# the library outside Shared/ZMLib/GUI reaches none of the widgets.
#
# Both rules hold for everything a file reaches through its includes, not
# only for what it names itself: each quoted include is resolved against the
# source root (then against the including file's folder) and followed. An
# include that names no existing file is kept by its path, so that a folder
# that does not exist yet can still be ruled out.
#
# Usage: cmake -DROOT=<source root> -P layering_check.cmake
if(NOT ROOT)
  message(FATAL_ERROR "layering_check: ROOT is not set")
endif()

set(order
    "Host"
    "Shared/AAXWrapper|Shared/AudioUnitWrapper"
    "Stepcairn/Plugin/UniClient|Stepcairn/Plugin/Editor"
    "Stepcairn/Plugin/Engine"
    "Stepcairn/Plugin/Effects"
    "Shared/ZMLib"
    "Platform")
set(dsp_dirs Shared/ZMLib/DSP Shared/ZMLib/Analysis Shared/ZMLib/Effects Shared/ZMLib/Filters Shared/ZMLib/Reverbs
    Shared/ZMLib/Delays Shared/ZMLib/TimeEffects Shared/ZMLib/Modulation Shared/ZMLib/Distortion
    Shared/ZMLib/Dynamics Shared/ZMLib/TestModules Shared/ZMLib/Sampler/Voice Shared/ZMLib/Slicer/Voice
    Stepcairn/Plugin/Effects Stepcairn/Plugin/Engine)
set(dsp_forbidden Platform Host Shared/AAXWrapper Shared/AudioUnitWrapper Stepcairn/Plugin/Editor Shared/ZMLib/GUI)
# The library's widgets are their own target (it links the drawing
# libraries): the rest of the library reaches none of them.
set(gui_dirs Shared/ZMLib/GUI)

# Variable-name key of a relative path.
function(path_key rel out)
  string(MAKE_C_IDENTIFIER "${rel}" key)
  set(${out} "k_${key}" PARENT_SCOPE)
endfunction()

# The quoted includes of ROOT/rel, as paths relative to ROOT (or as written
# when they resolve to no file).
function(direct_includes rel out)
  set(result "")
  get_filename_component(dir "${rel}" DIRECTORY)
  file(STRINGS "${ROOT}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" inc "${line}")
    if(EXISTS "${ROOT}/${inc}" AND NOT IS_DIRECTORY "${ROOT}/${inc}")
      file(RELATIVE_PATH found "${ROOT}" "${ROOT}/${inc}")
    elseif(dir AND EXISTS "${ROOT}/${dir}/${inc}" AND NOT IS_DIRECTORY "${ROOT}/${dir}/${inc}")
      get_filename_component(abs "${ROOT}/${dir}/${inc}" ABSOLUTE)
      file(RELATIVE_PATH found "${ROOT}" "${abs}")
    else()
      set(found "${inc}")
    endif()
    list(APPEND result "${found}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Everything rel reaches through its includes (rel itself not counted),
# computed once per file and kept in a global property.
function(reach rel out)
  path_key("${rel}" key)
  get_property(done GLOBAL PROPERTY ${key}_done)
  if(done)
    get_property(result GLOBAL PROPERTY ${key}_reach)
    set(${out} "${result}" PARENT_SCOPE)
    return()
  endif()
  # Marked first, so that an include cycle ends here.
  set_property(GLOBAL PROPERTY ${key}_done TRUE)
  set_property(GLOBAL PROPERTY ${key}_reach "")
  set(result "")
  if(EXISTS "${ROOT}/${rel}")
    direct_includes("${rel}" incs)
    foreach(inc IN LISTS incs)
      list(APPEND result "${inc}")
      reach("${inc}" below)
      list(APPEND result ${below})
    endforeach()
    list(REMOVE_DUPLICATES result)
  endif()
  set_property(GLOBAL PROPERTY ${key}_reach "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The first of the reached paths that lies in one of the folders, or "".
function(first_in reached dirs out)
  set(${out} "" PARENT_SCOPE)
  foreach(r IN LISTS reached)
    foreach(d IN LISTS dirs)
      string(FIND "${r}" "${d}/" at)
      if(at EQUAL 0)
        set(${out} "${r}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
endfunction()

# Reports (and counts in errors) the first reached path in one of the
# folders.
set(errors 0)
function(expect_none file reached dirs why)
  if(dirs)
    first_in("${reached}" "${dirs}" bad)
    if(bad)
      message(SEND_ERROR "${file} reaches ${bad} (${why})")
      math(EXPR n "${errors} + 1")
      set(errors ${n} PARENT_SCOPE)
    endif()
  endif()
endfunction()

list(LENGTH order n)
math(EXPR last "${n} - 1")
foreach(i RANGE ${last})
  list(GET order ${i} layer)
  string(REPLACE "|" ";" layer_dirs "${layer}")
  set(forbidden "")
  if(i GREATER 0)
    math(EXPR upper "${i} - 1")
    foreach(j RANGE ${upper})
      list(GET order ${j} above)
      string(REPLACE "|" ";" above_dirs "${above}")
      list(APPEND forbidden ${above_dirs})
    endforeach()
  endif()
  foreach(dir IN LISTS layer_dirs)
    file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.hpp" "${ROOT}/${dir}/*.cpp")
    foreach(f IN LISTS files)
      reach("${f}" reached)
      expect_none("${f}" "${reached}" "${forbidden}" "a layer above it")
      first_in("${f}" "${dsp_dirs}" dsp)
      if(dsp)
        expect_none("${f}" "${reached}" "${dsp_forbidden}" "not for DSP code")
      endif()
      first_in("${f}" "Shared/ZMLib" in_library)
      first_in("${f}" "${gui_dirs}" in_widgets)
      if(in_library AND NOT in_widgets)
        expect_none("${f}" "${reached}" "${gui_dirs}" "the library outside its widgets links no drawing code")
      endif()
    endforeach()
  endforeach()
endforeach()
if(errors GREATER 0)
  message(FATAL_ERROR "${errors} file(s) against the layer order")
endif()
