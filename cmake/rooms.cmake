# The rooms of src: each a library of its own (or linked with others as one), and what each may
# use. This table is the one place that says it: the libraries are linked by it, and
# cmake/check_rooms.cmake holds every #include of src against it. A file is in the room of the longest folder below that holds it;
# its backends are the room's posix/ and windows/ folders, and only they call the system.

# One row of the table.
macro(postsift_room name folders uses)
  list(APPEND POSTSIFT_ROOMS ${name})
  set(POSTSIFT_ROOM_FOLDERS_${name} "${folders}")
  set(POSTSIFT_ROOM_USES_${name} "${uses}")
endmacro()

# The files of rooms that use `name` which `name` may include all the same: a crossing against
# the table's order, each one named (doc/ARCHITECTURE.md gives each its reason).
macro(postsift_crossing name files)
  set(POSTSIFT_ROOM_CROSSINGS_${name} "${files}")
endmacro()

# Rooms linked as one library `name`, since they use each other through their crossings; the
# include check still holds each of them to its own row.
macro(postsift_library name rooms)
  list(APPEND POSTSIFT_LIBRARIES ${name})
  set(POSTSIFT_LIBRARY_ROOMS_${name} "${rooms}")
  foreach(room ${rooms})
    set(POSTSIFT_LIBRARY_OF_${room} ${name})
  endforeach()
endmacro()

# The library that holds `room`: its own, or the one it is linked into.
function(postsift_library_of room out)
  if(DEFINED POSTSIFT_LIBRARY_OF_${room})
    set(${out} ${POSTSIFT_LIBRARY_OF_${room}} PARENT_SCOPE)
  else()
    set(${out} ${room} PARENT_SCOPE)
  endif()
endfunction()

# The room of `path` (relative to the top of the tree): the one whose folder is the longest that
# holds it; empty when no folder does.
function(postsift_room_of path out)
  set(best "")
  set(best_length 0)
  foreach(room ${POSTSIFT_ROOMS})
    foreach(folder ${POSTSIFT_ROOM_FOLDERS_${room}})
      string(LENGTH "${folder}" length)
      if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER best_length)
        set(best ${room})
        set(best_length ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The platform and the text helpers serve every subsystem of the program; the subsystems are
# ordered from the exit handler and the board's files up to the run, each using those above it.
#             room      folders                  may use
postsift_room(text      "src/text"               "")
postsift_room(core      "src/platform/core"      "")
postsift_room(console   "src/platform/console"   "text;core")
postsift_room(files     "src/platform/files"     "text;core")
postsift_room(host      "src/platform/host"      "files;console;text;core")
postsift_room(exit      "src/exit"               "host;files;console;text;core")
postsift_room(bbs       "src/bbs"                "host;files;console;text;core")
postsift_room(journal   "src/journal"            "bbs;exit;host;files;console;text;core")
postsift_room(match     "src/match"              "journal;bbs;exit;host;files;console;text;core")
postsift_room(run       "src/run"                "match;journal;bbs;exit;host;files;console;text;core")
# The executable's thin main.
postsift_room(main      "src/main.cpp"           "run;host")

# Against the order, only the run-wide records that the scan's phases read (the options of the
# command line, the configuration, the totals, the screen's layout, the way back from the run's
# deletions) and, for the walk of a base, the matcher it hands each message to.
#                 room      files of a room below it that it may include
postsift_crossing(exit      "run/command_options.h;run/run_totals.h;run/way_back.h")
postsift_crossing(bbs       "run/command_options.h;run/configuration.h;run/run_totals.h;run/screen_layout.h;match/matcher.h")
postsift_crossing(match     "run/command_options.h;run/configuration.h;run/run_totals.h;run/screen_layout.h;run/way_back.h")

#                name       rooms
postsift_library(program    "run;match;journal;bbs;exit")
