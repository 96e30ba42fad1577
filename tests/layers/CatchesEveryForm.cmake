# The layering check itself: on a copy of the sources it passes, and it fails on an include that
# points up in each way one can be written, and on a layer that names no folder.
# Run as: cmake -DSOURCE_DIR=<src folder> -DCHECK=<check-layers.cmake> -DWORK_DIR=<scratch> -P ...
file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${WORK_DIR}/src")
set(_src "${WORK_DIR}/src")

function(vx_run_check out_rc out_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${_src} -P "${CHECK}"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  set(${out_rc} ${_rc} PARENT_SCOPE)
  set(${out_text} "${_out}${_err}" PARENT_SCOPE)
endfunction()

vx_run_check(_rc _text)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The unchanged sources fail the check:\n${_text}")
endif()

# file | the line added | what the check must name
set(_cases
    "session/game/GamePeriods.cpp|#include \"../../app/SrvrApp.h\"|../../app/SrvrApp.h (app)"
    "protocol/TableMessages.cpp|#include <session/game/Game.h>|session/game/Game.h (session/game)"
    "core/messages/Message.cpp|#include \"app/SrvrApp.h\"|app/SrvrApp.h (app)"
    "session/files/GameSafe.cpp|  #  include   \"../clients/Player.h\"|../clients/Player.h (session/clients)"
    # The session's core in its order: the clients' side below the running session, the event
    # handler below the running treatment.
    "session/clients/Player.cpp|#include \"session/running/RunningSession.h\"|session/running/RunningSession.h (session/running)"
    "session/events/SrvrGEHandler.cpp|#include \"session/game/Game.h\"|session/game/Game.h (session/game)")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _file)
  list(GET _parts 1 _line)
  list(SUBLIST _parts 2 -1 _named)
  string(REPLACE ";" "|" _named "${_named}")
  file(READ "${_src}/${_file}" _original)
  file(APPEND "${_src}/${_file}" "${_line}\n")
  vx_run_check(_rc _text)
  file(WRITE "${_src}/${_file}" "${_original}")
  string(FIND "${_text}" "${_file}" _atFile)
  string(FIND "${_text}" "${_named}" _atHeader)
  if(_rc EQUAL 0 OR _atFile EQUAL -1 OR _atHeader EQUAL -1)
    message(FATAL_ERROR "Not caught: ${_line} in ${_file}\n${_text}")
  endif()
endforeach()

# A group of peers in the session is refused, whatever its includes.
file(READ "${CHECK}" _script)
string(REPLACE "    session/turns\n    session/running\n" "    \"session/turns|session/running\"\n"
       _peers "${_script}")
if(_peers STREQUAL _script)
  message(FATAL_ERROR "The layer list has no session/turns followed by session/running")
endif()
file(WRITE "${WORK_DIR}/check-with-peers.cmake" "${_peers}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${_src} -P "${WORK_DIR}/check-with-peers.cmake"
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
string(FIND "${_out}${_err}" "session/turns|session/running joins session folders as peers" _at)
if(_rc EQUAL 0 OR _at EQUAL -1)
  message(FATAL_ERROR "A group of peers in the session was not caught:\n${_out}${_err}")
endif()

file(RENAME "${_src}/tools" "${_src}/tools-moved")
vx_run_check(_rc _text)
string(FIND "${_text}" "the layer tools names no folder" _at)
if(_rc EQUAL 0 OR _at EQUAL -1)
  message(FATAL_ERROR "A layer without its folder was not caught:\n${_text}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "The layering check catches every form.")
