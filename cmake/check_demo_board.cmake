# The demo board tool as a user starts it (under wine when cross-built): --help prints its
# usage and makes no folder; a board's configuration names its directory with the host's one
# separator only.
# Arguments: -DPROGRAM=<exe> -DEMULATOR=<;-list, may be empty> -DWORK=<scratch directory>
#            -DWINDOWS=<whether it is a Windows program>
if(WINDOWS)
  set(separator "\\\\")
  set(other "/")
else()
  set(separator "/")
  set(other "\\")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --help WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE code OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
if(NOT code EQUAL 0 OR NOT shown MATCHES "^usage: postsift_demo_board FOLDER\r?\n")
  message(FATAL_ERROR "--help: exit code ${code}, output:\n${shown}\n${errors}")
endif()
if(EXISTS "${WORK}/--help")
  message(FATAL_ERROR "--help made a folder named --help")
endif()
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --bogus WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE code OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
if(NOT code EQUAL 2 OR EXISTS "${WORK}/--bogus" OR NOT errors MATCHES "unknown option --bogus")
  message(FATAL_ERROR "--bogus: exit code ${code}, output:\n${shown}\n${errors}")
endif()
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" demo WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE code OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
file(READ "${WORK}/demo/postsift.cfg" configuration)
string(REGEX MATCH "^[^\r\n]*" directory "${configuration}")
string(FIND "${directory}${shown}" "${other}" other)
if(NOT code EQUAL 0 OR NOT other EQUAL -1 OR NOT directory MATCHES "board[${separator}]$")
  message(FATAL_ERROR "exit code ${code}; line 1 \"${directory}\", output:\n${shown}\n${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
