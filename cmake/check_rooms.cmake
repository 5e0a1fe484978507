# Holds every #include of SOURCE_DIR/src against the rooms' table (cmake/rooms.cmake): a file
# may include its own room and the rooms its room may use, and, outside a backend folder
# (posix/, windows/) and the tests, no header but the C++ standard library's: only the
# backends call the system. Fails with every include that crosses a wall, each on a line of its own.
#
#   cmake -DSOURCE_DIR=DIR [-DTABLE=FILE] -P cmake/check_rooms.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_rooms: SOURCE_DIR is not set")
endif()
if(NOT TABLE)
  set(TABLE ${CMAKE_CURRENT_LIST_DIR}/rooms.cmake)
endif()
include(${TABLE})

# The headers of the C++ standard library, which is not the system.
set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
  regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT files)
set(crossings "")
foreach(file ${files})
  postsift_room_of(${file} room)
  if(room STREQUAL "")
    string(APPEND crossings "${file}: in no room of the table\n")
    continue()
  endif()
  set(test OFF)
  if(file MATCHES "_test\\.cpp$")
    set(test ON)
  endif()
  set(backend OFF)
  if(file MATCHES "/(posix|windows)/")
    set(backend ON)
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included ${CMAKE_MATCH_1})
      if(NOT EXISTS ${SOURCE_DIR}/src/${included})
        # A test may include the test support; nothing else names a file outside src.
        if(NOT test)
          string(APPEND crossings "${file}: includes ${included}, which is no file of src\n")
        endif()
        continue()
      endif()
      postsift_room_of(src/${included} to)
      if(to STREQUAL room)
        continue()
      endif()
      list(FIND POSTSIFT_ROOM_USES_${room} "${to}" allowed)
      list(FIND POSTSIFT_ROOM_CROSSINGS_${room} "${included}" crossing)
      if(allowed EQUAL -1 AND crossing EQUAL -1)
        string(REPLACE ";" " " uses "${POSTSIFT_ROOM_USES_${room}}")
        if(uses STREQUAL "")
          set(uses "no other room")
        endif()
        # The named files of `to` that it may include against the order, if any.
        set(named "")
        foreach(crossed ${POSTSIFT_ROOM_CROSSINGS_${room}})
          postsift_room_of(src/${crossed} crossed_room)
          if(crossed_room STREQUAL to)
            string(APPEND named " ${crossed}")
          endif()
        endforeach()
        if(NOT named STREQUAL "")
          set(named "; of ${to} only${named}")
        endif()
        string(APPEND crossings
          "${file}: includes ${included}: ${room} may not use ${to} (it may use ${uses}${named})\n")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(included ${CMAKE_MATCH_1})
      # A test may make its fixtures with the system's calls.
      if(backend OR test)
        continue()
      endif()
      list(FIND standard_headers "${included}" standard)
      if(standard EQUAL -1)
        string(APPEND crossings
          "${file}: includes <${included}>: only posix/ and windows/ call the system\n")
      endif()
    endif()
  endforeach()
endforeach()

if(NOT crossings STREQUAL "")
  message(NOTICE "${crossings}")
  message(FATAL_ERROR "includes across the rooms' walls: see the lines above and cmake/rooms.cmake")
endif()
