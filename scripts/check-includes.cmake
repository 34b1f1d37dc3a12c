# Checks the includes against the room graph (cmake/room_graph.cmake): a
# file includes only headers of its own room and of the rooms its room
# names (never one of a folder that is no room, such as an executable's),
# and a room names only rooms it includes from. Headers are found by
# name, as the rooms' include paths find them; a name that is no room's
# header (a system or generated one) is left alone.
#   cmake -DROOT=<source tree> -P scripts/check-includes.cmake
# Fails naming each wrong include and each room named for nothing.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  get_filename_component(ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()

set(rooms "")
macro(zedezo_room name folder)
  cmake_parse_arguments(room "" "" "PUBLIC;PRIVATE" ${ARGN})
  list(APPEND rooms ${name})
  set(folder_of_${name} ${folder})
  set(links_of_${name} ${room_PUBLIC} ${room_PRIVATE})
endmacro()
include(${ROOT}/cmake/room_graph.cmake)

set(problems "")

# Which room each header belongs to; a name in two rooms would be found by
# whichever include path comes first.
foreach(room ${rooms})
  file(GLOB headers RELATIVE ${ROOT}/${folder_of_${room}} ${ROOT}/${folder_of_${room}}/*.h)
  foreach(header ${headers})
    if(DEFINED owner_of_${header})
      list(APPEND problems "${header} is a header of both ${owner_of_${header}} and ${room}")
    endif()
    set(owner_of_${header} ${room})
  endforeach()
endforeach()

# The headers of the folders that are no room (the executables' own):
# none of them is a room's to include.
file(GLOB_RECURSE all_headers RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/tools/*.h)
foreach(path ${all_headers})
  get_filename_component(header ${path} NAME)
  if(NOT DEFINED owner_of_${header})
    get_filename_component(folder ${path} DIRECTORY)
    set(outside_room_${header} ${folder})
  endif()
endforeach()

foreach(room ${rooms})
  set(used "")
  file(GLOB files RELATIVE ${ROOT} ${ROOT}/${folder_of_${room}}/*.h ${ROOT}/${folder_of_${room}}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      get_filename_component(header ${included} NAME)
      if(DEFINED outside_room_${header})
        list(APPEND problems "${file} includes ${header} of ${outside_room_${header}}, which is no room")
        continue()
      endif()
      if(NOT DEFINED owner_of_${header} OR owner_of_${header} STREQUAL room)
        continue()
      endif()
      set(owner ${owner_of_${header}})
      if(owner IN_LIST links_of_${room})
        list(APPEND used ${owner})
      else()
        list(APPEND problems "${file} includes ${header} of the room ${owner}, which ${room} does not link")
      endif()
    endforeach()
  endforeach()
  foreach(link ${links_of_${room}})
    if(NOT link IN_LIST used)
      list(APPEND problems "${room} links ${link} but includes none of its headers")
    endif()
  endforeach()
endforeach()

list(LENGTH rooms count)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The includes do not follow the room graph:\n  ${text}")
endif()
message(STATUS "The includes of ${count} rooms follow the room graph")
