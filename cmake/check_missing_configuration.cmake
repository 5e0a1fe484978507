# Runs the program in an empty directory with a configuration file that is not there, and
# checks what a user sees: the transcript (the entry starts at the cursor, after the status
# line), exit code 2 and the ERRORS.LOG entry. An exe that does not start (a missing DLL,
# the wrong architecture) prints nothing and fails here.
# Arguments: -DPROGRAM=<exe> -DEMULATOR=<;-list, may be empty> -DWORK=<scratch directory>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" MISSING.CFG
  WORKING_DIRECTORY "${WORK}" INPUT_FILE /dev/null
  RESULT_VARIABLE code OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
# The first line names the run: its start and process id, and the configuration as given.
set(expected "postsift 2[.]60 run [0-9-]+ [0-9:]+[.][0-9][0-9][0-9] pid [0-9]+, configuration MISSING[.]CFG\nPOSTSIFT, v2[.]60 [(]04-06-96[)]\nReading MISSING.CFG[.][.][.]\nDate : [0-9]+/[0-9]+/[0-9][0-9][0-9][0-9]\nRun-Time ERROR 2 Has Occurred\nDOS ERROR :File Not Found\nAddress of error:\n  Segment: [0-9A-F][0-9A-F][0-9A-F][0-9A-F]\n  Offset:  [0-9A-F][0-9A-F][0-9A-F][0-9A-F]\nEnd of run: error 2[.]\n$")
if(NOT code EQUAL 2)
  message(FATAL_ERROR "exit code ${code}, not 2; output:\n${shown}\n${errors}")
endif()
if(NOT shown MATCHES "^${expected}")
  message(FATAL_ERROR "unexpected output:\n${shown}")
endif()
if(NOT errors MATCHES "^postsift: cannot open MISSING[.]CFG: ")
  message(FATAL_ERROR "unexpected standard error:\n${errors}")
endif()
file(READ "${WORK}/ERRORS.LOG" log HEX)
# The entry's lines end in CR LF, the separator's too: 58 hyphens and 0d0a at the end.
if(NOT log MATCHES "0d0a(2d)+0d0a$")
  message(FATAL_ERROR "ERRORS.LOG does not end in the separator line: ${log}")
endif()
file(REMOVE_RECURSE "${WORK}")
