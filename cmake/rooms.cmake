# Builds the rooms of room_graph.cmake as libraries: a static library of a
# room's sources (main.cpp aside), or an interface library for a room of
# headers only. The including build sets first:
#   ZEDEZO_ROOT             the source tree
#   ZEDEZO_ROOMS            the rooms it builds (the others it leaves out)
#   ZEDEZO_ROOM_LEAVE_OUT   a regular expression of sources it leaves out
#   zedezo_<room>_libraries the outside libraries a room's sources use
# Each room's library is named zedezo_<room>.

function(zedezo_room name folder)
  if(NOT name IN_LIST ZEDEZO_ROOMS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 room "" "" "PUBLIC;PRIVATE")
  list(TRANSFORM room_PUBLIC PREPEND zedezo_)
  list(TRANSFORM room_PRIVATE PREPEND zedezo_)
  file(GLOB sources CONFIGURE_DEPENDS ${ZEDEZO_ROOT}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(ZEDEZO_ROOM_LEAVE_OUT)
    list(FILTER sources EXCLUDE REGEX "${ZEDEZO_ROOM_LEAVE_OUT}")
  endif()
  if(sources)
    add_library(zedezo_${name} STATIC ${sources})
    target_include_directories(zedezo_${name} PUBLIC ${ZEDEZO_ROOT}/${folder})
    target_link_libraries(zedezo_${name} PUBLIC ${room_PUBLIC} PRIVATE ${room_PRIVATE} ${zedezo_${name}_libraries})
  else()
    add_library(zedezo_${name} INTERFACE)
    target_include_directories(zedezo_${name} INTERFACE ${ZEDEZO_ROOT}/${folder})
    target_link_libraries(zedezo_${name} INTERFACE ${room_PUBLIC} ${room_PRIVATE} ${zedezo_${name}_libraries})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/room_graph.cmake)
