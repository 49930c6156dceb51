# Runs one example in a fresh directory and checks its output (see torvik_example).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${arguments}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 100)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}")
endif()
file(STRINGS ${EXPECT_FILE} expectations)
foreach(expected IN LISTS expectations)
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "the output has no line matching: ${expected}")
  endif()
endforeach()
file(STRINGS ${EXPECT_FILE}.log log_expectations)
if(log_expectations)
  file(READ ${WORK}/torvik.log log)
  foreach(expected IN LISTS log_expectations)
    if(NOT log MATCHES "${expected}")
      message(FATAL_ERROR "torvik.log has no line matching: ${expected}\n${log}")
    endif()
  endforeach()
endif()
