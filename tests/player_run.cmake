# Runs the player once from a fresh directory WORK holding the start-up
# fixtures: empty.img (no bytes), bad.img (text), adir/ (a directory),
# good.img and locked.img (copies of IMAGE, the second unreadable to all but
# root). Checks the exit code EXPECT, standard error against the pattern
# MESSAGE (or empty when MESSAGE is "EMPTY") and standard output against OUT
# (empty when OUT is "EMPTY" or not given).
#   ARGS      the player's arguments
#   NOBODY    run as the unprivileged user nobody (root reads any file)
#   NODISPLAY run with no DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/adir)
file(WRITE ${WORK}/empty.img "")
file(WRITE ${WORK}/bad.img "this is a text, not a program image\n")
file(COPY_FILE ${IMAGE} ${WORK}/good.img)
file(COPY_FILE ${IMAGE} ${WORK}/locked.img)
file(CHMOD ${WORK}/locked.img PERMISSIONS OWNER_WRITE)

set(cmd ${PLAYER} ${ARGS})
if(NODISPLAY)
  set(cmd ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER ${cmd})
endif()
if(NOBODY)
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(uid STREQUAL "0")
    set(cmd setpriv --reuid=65534 --regid=65534 --clear-groups ${cmd})
  endif()
endif()
execute_process(COMMAND ${cmd} WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(what "deraz ${ARGS}")
if(NOT rc STREQUAL EXPECT)
  message(FATAL_ERROR "${what}: expected exit ${EXPECT}, got ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(MESSAGE STREQUAL "EMPTY")
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${what}: expected nothing on standard error, got:\n${err}")
  endif()
elseif(NOT err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "${what}: no \"${MESSAGE}\" on standard error:\n${err}")
endif()
if(NOT DEFINED OUT OR OUT STREQUAL "" OR OUT STREQUAL "EMPTY")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${what}: expected nothing on standard output, got:\n${out}")
  endif()
elseif(NOT out MATCHES "${OUT}")
  message(FATAL_ERROR "${what}: no \"${OUT}\" on standard output:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
