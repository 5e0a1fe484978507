# --help as the program prints it (under wine when cross-built): the usage, the options and the
# exit codes within 50 lines of at most 79 columns, and where the rest is.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --help RESULT_VARIABLE code
  OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
if(NOT code EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "--help: exit code ${code}, standard error:\n${errors}")
endif()
string(REPLACE "\r\n" "\n" shown "${shown}")
if(NOT shown MATCHES "\n$")
  message(FATAL_ERROR "--help does not end with a line end:\n${shown}")
endif()
string(REGEX REPLACE "\n$" "" body "${shown}")
# Each line as a list item: the semicolons and brackets a line may hold are kept out of the
# way first.
string(REPLACE ";" "," body "${body}")
string(REPLACE "[" "<" body "${body}")
string(REPLACE "]" ">" body "${body}")
string(REPLACE "\n" ";" lines "${body}")
list(LENGTH lines count)
if(count GREATER 50)
  message(FATAL_ERROR "--help is ${count} lines, more than 50:\n${shown}")
endif()
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(LENGTH "${line}" width)
  if(width GREATER 79)
    message(FATAL_ERROR "--help line ${number} is ${width} columns, more than 79:\n${line}")
  endif()
endforeach()
foreach(part "Usage: postsift" "Options:" "Exit codes:" "--dry-run" "--hits LIST"
    "--delete LIST" "--undelete" "--whole-words" "--config CONFIG" "\n  10 " "\n  255 "
    "man postsift" "POSTSIFT.DOC")
  string(FIND "${shown}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "--help does not say \"${part}\":\n${shown}")
  endif()
endforeach()
