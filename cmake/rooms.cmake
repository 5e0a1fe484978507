# The rooms of src: each a library of its own, and what each may use. This table is the one
# place that says it: the libraries are linked by it, and cmake/check_rooms.cmake holds every
# #include of src against it. A file is in the room of the longest folder below that holds it;
# its backends are the room's posix/ and windows/ folders, and only they call the system.

# One row of the table.
macro(postsift_room name folders uses)
  list(APPEND POSTSIFT_ROOMS ${name})
  set(POSTSIFT_ROOM_FOLDERS_${name} "${folders}")
  set(POSTSIFT_ROOM_USES_${name} "${uses}")
endmacro()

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

#             room      folders                                      may use
postsift_room(text      "src/text"                                   "")
postsift_room(core      "src/platform/core"                          "")
postsift_room(console   "src/platform/console"                       "text;core")
postsift_room(files     "src/platform/files"                         "text;core")
postsift_room(host      "src/platform/host"                          "files;console;text;core")
postsift_room(program   "src/run;src/bbs;src/match;src/exit"         "host;files;console;text;core")
# The executable's thin main.
postsift_room(main      "src/main.cpp"                               "program;host")
