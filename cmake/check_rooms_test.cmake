# The rooms' include check, run on small trees made in WORK with the real table: it passes on
# includes the table allows, and fails naming each include across a wall.
#
#   cmake -DCHECK=cmake/check_rooms.cmake -DWORK=DIR -P cmake/check_rooms_test.cmake
cmake_minimum_required(VERSION 3.25)
function(write path text)
  file(WRITE ${WORK}/${path} "${text}\n")
endfunction()

function(run_check out_code out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -P ${CHECK}
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_code} ${code} PARENT_SCOPE)
  set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

function(fail what output)
  message(FATAL_ERROR "${what}\n--- the check said:\n${output}")
endfunction()

file(REMOVE_RECURSE ${WORK})
write(src/text/cp437.h "#pragma once\n#include <cstdint>")
write(src/platform/core/break_flag.h "#pragma once")
write(src/platform/host/clock.h "#pragma once")
write(src/platform/console/screen.h "#pragma once")
write(src/platform/console/screen.cpp
  "#include \"platform/console/screen.h\"\n#include \"platform/core/break_flag.h\"\n#include \"text/cp437.h\"\n#include <vector>")
write(src/platform/console/posix/terminal.cpp "#include <termios.h>\n#include <unistd.h>")
write(src/platform/console/screen_test.cpp "#include <gtest/gtest.h>\n#include <sys/wait.h>\n#include \"terminal/vterm_screen.h\"")
write(src/run/run_driver.cpp "#include \"platform/host/clock.h\"\n  #  include \"text/cp437.h\"")
# The program's subsystems: the order of the table, and a crossing it names.
write(src/run/configuration.h "#pragma once")
write(src/run/delete_list.h "#pragma once")
write(src/match/matcher.h "#pragma once")
write(src/bbs/header_file.h "#pragma once\n#include \"platform/host/clock.h\"")
write(src/journal/deletion_log.h "#pragma once\n#include \"bbs/header_file.h\"")
write(src/match/report.cpp "#include \"run/configuration.h\"\n#include \"journal/deletion_log.h\"")
write(src/run/delete_list.cpp "#include \"journal/deletion_log.h\"\n#include \"match/matcher.h\"")

run_check(code output)
if(NOT code EQUAL 0)
  fail("the check refused includes the table allows" "${output}")
endif()

# Across walls: console may not use host, text may not use core; the system outside a backend;
# a file of src in no room; an include of a file that src does not have.
write(src/platform/console/console.cpp "#include \"platform/console/screen.h\"\n#include \"platform/host/clock.h\"")
write(src/text/utf8.cpp "#include \"platform/core/break_flag.h\"")
write(src/platform/console/transcript.cpp "#include <cstdio>\n#include <unistd.h>")
write(src/elsewhere.cpp "#include <string>")
write(src/run/configuration.cpp "#include \"support/scenario.h\"")
# The journal may not use the run nor the matcher; the board's files may use of the run only
# the files the table names.
write(src/journal/line_engine.cpp "#include \"journal/deletion_log.h\"\n#include \"run/configuration.h\"")
write(src/journal/hits_list.cpp "#include \"match/matcher.h\"")
write(src/bbs/layout.h "#pragma once\n#include \"run/delete_list.h\"")

run_check(code output)
if(code EQUAL 0)
  fail("the check passed includes across the walls" "${output}")
endif()
foreach(line
    "src/platform/console/console.cpp: includes platform/host/clock.h: console may not use host (it may use text core)"
    "src/text/utf8.cpp: includes platform/core/break_flag.h: text may not use core (it may use no other room)"
    "src/platform/console/transcript.cpp: includes <unistd.h>: only posix/ and windows/ call the system"
    "src/elsewhere.cpp: in no room of the table"
    "src/run/configuration.cpp: includes support/scenario.h, which is no file of src"
    "src/journal/line_engine.cpp: includes run/configuration.h: journal may not use run (it may use bbs exit host files console text core)"
    "src/journal/hits_list.cpp: includes match/matcher.h: journal may not use match (it may use bbs exit host files console text core)"
    "src/bbs/layout.h: includes run/delete_list.h: bbs may not use run (it may use host files console text core; of run only run/command_options.h run/configuration.h run/run_totals.h run/screen_layout.h)")
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    fail("the check did not say: ${line}" "${output}")
  endif()
endforeach()
foreach(allowed "<cstdio>" "screen.cpp" "terminal.cpp" "screen_test.cpp" "run_driver.cpp"
    "report.cpp" "delete_list.cpp" "deletion_log.h" "header_file.h")
  string(FIND "${output}" "${allowed}" at)
  if(NOT at EQUAL -1)
    fail("the check refused what is allowed: ${allowed}" "${output}")
  endif()
endforeach()
