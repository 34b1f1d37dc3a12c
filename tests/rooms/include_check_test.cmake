# The include check on small trees made here, one a case: each wrong
# include or needless link planted is named and fails the check, and a
# tree that follows its graph passes.
#   cmake -DCHECK=<scripts/check-includes.cmake> -DWORK=<scratch folder> -P include_check_test.cmake
cmake_minimum_required(VERSION 3.25)

# Writes a tree of three rooms, low, middle (which passes low on, and holds
# an executable's folder) and high, with high's graph line and the includes
# of high/high.cpp given.
function(write_tree root high_line high_includes)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/cmake/room_graph.cmake
       "zedezo_room(low src/low)\nzedezo_room(middle src/middle PUBLIC low)\n${high_line}\n")
  file(WRITE ${root}/src/low/low.h "#pragma once\n")
  file(WRITE ${root}/src/middle/middle.h "#pragma once\n#include \"low.h\"\n")
  file(WRITE ${root}/src/middle/exe/program.h "#pragma once\n")
  set(text "#include <vector>\n#include \"generated.inc\"\n")
  foreach(header ${high_includes})
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  file(WRITE ${root}/src/high/high.cpp "${text}")
endfunction()

# name | high's graph line | its includes, by spaces | passes | what the check must say
set(cases
  "follows the graph|zedezo_room(high src/high PRIVATE middle)|middle.h|1|follow the room graph"
  "includes a room it does not link|zedezo_room(high src/high)|low.h|0|src/high/high.cpp includes low.h of the room low, which high does not link"
  "includes a room only a linked room passes on|zedezo_room(high src/high PRIVATE middle)|middle.h low.h|0|src/high/high.cpp includes low.h of the room low, which high does not link"
  "includes through a relative path|zedezo_room(high src/high)|../low/low.h|0|includes low.h of the room low"
  "includes a header of a folder that is no room|zedezo_room(high src/high PRIVATE middle)|middle.h program.h|0|src/high/high.cpp includes program.h of src/middle/exe, which is no room"
  "links a room it includes nothing of|zedezo_room(high src/high PRIVATE middle low)|middle.h|0|high links low but includes none of its headers"
)

set(failures "")
foreach(case ${cases})
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" row "${case}")
  set(name "${CMAKE_MATCH_1}")
  set(high_line "${CMAKE_MATCH_2}")
  string(REPLACE " " ";" includes "${CMAKE_MATCH_3}")
  set(passes "${CMAKE_MATCH_4}")
  set(want "${CMAKE_MATCH_5}")
  string(MAKE_C_IDENTIFIER "${name}" folder)
  set(root ${WORK}/${folder})
  write_tree(${root} "${high_line}" "${includes}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  if(passes AND NOT status EQUAL 0)
    list(APPEND failures "${name}: the check failed: ${said}")
  elseif(NOT passes AND status EQUAL 0)
    list(APPEND failures "${name}: the check passed: ${said}")
  endif()
  string(FIND "${said}" "${want}" at)
  if(at EQUAL -1)
    list(APPEND failures "${name}: the check did not say \"${want}\": ${said}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The include check:\n  ${text}")
endif()
