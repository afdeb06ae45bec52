# The layering check against small trees made for it: a table of cases,
# each a few files (path, then the paths it includes) and whether the check
# must pass. Each tree is written to its own folder under WORK and checked
# in a fresh CMake process, as tools.layering checks the source tree.
#
# Usage: cmake -DWORK=<scratch folder> -DCHECK=<layering_check.cmake> -P layering_check_test.cmake
if(NOT WORK OR NOT CHECK)
  message(FATAL_ERROR "layering_check_test: WORK and CHECK must be set")
endif()

# One case: name, expected result (PASS or FAIL), then files as
# "path=include,include,...".
set(cases
    "clean_tree|PASS|Stepcairn/Plugin/UniClient/Client.cpp=Stepcairn/Plugin/Engine/Engine.h,Platform/VST2/Effect.h|Stepcairn/Plugin/Engine/Engine.h=Stepcairn/Plugin/Effects/Fx.h|Stepcairn/Plugin/Effects/Fx.h=Shared/ZMLib/DSP/Filter.h|Shared/ZMLib/DSP/Filter.h=Shared/ZMLib/Services/Util.h|Shared/ZMLib/Services/Util.h=|Platform/VST2/Effect.h="
    "dsp_reaches_platform_two_levels_down|FAIL|Stepcairn/Plugin/Effects/Fx.cpp=Shared/ZMLib/DSP/Filter.h|Shared/ZMLib/DSP/Filter.h=Shared/ZMLib/Services/Util.h|Shared/ZMLib/Services/Util.h=Platform/OS/Prefs.h|Platform/OS/Prefs.h="
    "dsp_includes_gui_not_yet_there|FAIL|Shared/ZMLib/DSP/Filter.cpp=Shared/ZMLib/GUI/Menus/Menu.h"
    "widgets_reach_the_library|PASS|Shared/ZMLib/GUI/Core/Frame.cpp=Shared/ZMLib/Undo/Undo.h,Platform/VSTGUI/CFrame.h|Shared/ZMLib/Undo/Undo.h=|Platform/VSTGUI/CFrame.h="
    "library_reaches_a_widget|FAIL|Shared/ZMLib/Services/Util.cpp=Shared/ZMLib/GUI/Core/Control.h|Shared/ZMLib/GUI/Core/Control.h="
    "engine_reaches_plugin_object|FAIL|Stepcairn/Plugin/Engine/Engine.cpp=Stepcairn/Plugin/Engine/Engine.h|Stepcairn/Plugin/Engine/Engine.h=Stepcairn/Plugin/UniClient/Client.h|Stepcairn/Plugin/UniClient/Client.h="
    "effects_reach_engine_tables|FAIL|Stepcairn/Plugin/Effects/Run.cpp=Stepcairn/Plugin/Effects/Run.h|Stepcairn/Plugin/Effects/Run.h=Stepcairn/Plugin/Engine/Tables.h|Stepcairn/Plugin/Engine/Tables.h="
    "library_reaches_up_through_a_relative_include|FAIL|Shared/ZMLib/Chunk/Chunk.cpp=Chunk.h|Shared/ZMLib/Chunk/Chunk.h=Host/Main.h|Host/Main.h="
    "include_cycle_is_followed_once|PASS|Shared/ZMLib/DSP/A.h=Shared/ZMLib/DSP/B.h|Shared/ZMLib/DSP/B.h=Shared/ZMLib/DSP/A.h")

set(failures 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(POP_FRONT parts name expected)
  set(tree "${WORK}/${name}")
  file(REMOVE_RECURSE "${tree}")
  foreach(entry IN LISTS parts)
    string(REGEX REPLACE "=.*$" "" path "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" incs "${entry}")
    string(REPLACE "," ";" incs "${incs}")
    set(text "#pragma once\n")
    foreach(inc IN LISTS incs)
      string(APPEND text "#include \"${inc}\"\n")
    endforeach()
    file(WRITE "${tree}/${path}" "${text}")
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    set(got PASS)
  else()
    set(got FAIL)
  endif()
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${name}: the check gave ${got}, expected ${expected}\n${out}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering case(s) wrong")
endif()
