# Runs one end-to-end program and compares its exit code with the expected one.
execute_process(COMMAND ${PLAYER} ${OPTIONS} ${IMAGE} ${GAME}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL EXPECT)
  message(FATAL_ERROR "${IMAGE}: expected exit ${EXPECT}, got ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
