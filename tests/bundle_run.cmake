# Runs a single-file game from a fresh directory that holds nothing but the
# files named in LOOSE (each a copy of LOOSE_FROM), with the arguments ARGS,
# and compares its exit code with EXPECT and, given MESSAGE, its standard
# error with that pattern; standard output must stay empty. The temporary files of the archive lookups must be
# gone once the player has ended. A failed run leaves WORK for a look.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/run ${WORK}/tmp)
foreach(name ${LOOSE})
  get_filename_component(sub ${WORK}/run/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${sub})
  file(COPY_FILE ${LOOSE_FROM} ${WORK}/run/${name})
endforeach()
# TAIL, when given, is appended to a copy of the game, after its trailer.
if(DEFINED TAIL AND NOT TAIL STREQUAL "")
  file(COPY ${GAME} DESTINATION ${WORK})
  get_filename_component(name ${GAME} NAME)
  set(GAME ${WORK}/${name})
  file(APPEND ${GAME} "${TAIL}")
endif()
# No window and no sound device even when the machine has them.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/tmp SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    ${GAME} ${ARGS}
  WORKING_DIRECTORY ${WORK}/run
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(DEFINED MESSAGE AND NOT MESSAGE STREQUAL "" AND NOT err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "${GAME} ${ARGS}: no \"${MESSAGE}\" on standard error:\n${err}")
endif()
# Standard output is the game's users': the player writes nothing there.
if(NOT out STREQUAL "")
  message(FATAL_ERROR "${GAME} ${ARGS}: expected nothing on standard output, got:\n${out}")
endif()
if(NOT rc STREQUAL EXPECT)
  message(FATAL_ERROR "${GAME} ${ARGS}: expected exit ${EXPECT}, got ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
file(GLOB left ${WORK}/tmp/*)
if(left)
  message(FATAL_ERROR "${GAME} ${ARGS}: temporary files left behind: ${left}")
endif()
file(REMOVE_RECURSE ${WORK})
