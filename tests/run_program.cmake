# Runs one end-to-end program and compares its exit code with the expected one.
execute_process(COMMAND ${PLAYER} ${OPTIONS} ${IMAGE} ${GAME}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL EXPECT)
  message(FATAL_ERROR "${IMAGE}: expected exit ${EXPECT}, got ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
# With -DQUIET=1 anything on the standard error (a runtime error reported by
# --diagnostics, say) is a failure too.
if(QUIET AND NOT err STREQUAL "")
  message(FATAL_ERROR "${IMAGE}: unexpected output on stderr:\n${err}")
endif()
