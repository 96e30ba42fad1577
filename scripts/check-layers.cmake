# Fails when a source file includes a header of a higher layer.
#
# The layers, lowest first. A file may include headers of its own layer and of lower layers only.
# Inside the language library, values sit below tables and tables below the language itself.
# Inside the treatment model and the session runtime each folder is a layer of its own. Folders
# joined by "|" would be peers of one layer (no order between them): the session has none, and
# the check fails on such a group there. A session folder that must call a higher one does it
# through an interface of its own, which the higher one implements.
# Every file of src/ but the process entry (main.cpp) must lie in a layer: a new folder is added
# here, in its place in the order.
# Qt is included only in ui/, the windows: every other file, main.cpp too, stays free of it.
# An include is read in every form: "folder/file.h" from the source folder, a path relative to
# the including file ("../app/SrvrApp.h", "Game.h"), and <folder/file.h> in angle brackets.
# Run as: cmake -DSOURCE_DIR=<src folder> -P check-layers.cmake
set(VX_LAYERS
    platform
    core
    calc/values
    calc/tables
    calc/lang
    # The pixels of a subject's screen; the element tree; then what builds on it: the plots,
    # the treatment's parameters, the questionnaire, the registered classes and table renaming.
    treatment/geometry
    treatment/elements
    treatment/plots
    treatment/params
    treatment/questionnaire
    treatment/storage
    treatment/rename
    protocol
    # The session's files; the clients' side: players, connections, the client matcher, the
    # handler base (a player knows its handler, a handler its players) and how a step's table
    # changes travel; it calls the running session only through its ISessionCalls. Then the
    # turn commit; the running session (owns the matcher, the log, the turn commit, the event
    # handler; implements ISessionCalls); the event handler (reaches a running treatment through
    # the handler base); the running treatment; the running questionnaire, the documents, the
    # scheduler, the session runtime (what owns them all while a session runs) and the class
    # registry.
    session/files
    session/clients
    session/turns
    session/running
    session/events
    session/game
    session/questionnaire
    session/documents
    session/scheduler
    session/runtime
    session/registry
    app
    editor
    dialogs
    tools
    process
    ui)

set(_faults "")
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The layer of a path relative to the source folder: the index of the layer that holds the
# longest folder that is a prefix of it, -1 for none.
function(vx_layer_of path out)
  set(_best -1)
  set(_bestLength 0)
  set(_i 0)
  foreach(_layer IN LISTS VX_LAYERS)
    string(REPLACE "|" ";" _folders "${_layer}")
    foreach(_folder IN LISTS _folders)
      string(LENGTH "${_folder}/" _length)
      string(SUBSTRING "${path}" 0 ${_length} _prefix)
      if(_prefix STREQUAL "${_folder}/" AND _length GREATER _bestLength)
        set(_best ${_i})
        set(_bestLength ${_length})
      endif()
    endforeach()
    math(EXPR _i "${_i} + 1")
  endforeach()
  set(${out} ${_best} PARENT_SCOPE)
endfunction()

# The session's folders have an order: no layer joins one of them to another as peers.
foreach(_layer IN LISTS VX_LAYERS)
  if(_layer MATCHES "\\|" AND _layer MATCHES "(^|\\|)session/")
    string(APPEND _faults "  the layer ${_layer} joins session folders as peers\n")
  endif()
endforeach()

# Every folder of the list exists: a layer that was moved or removed leaves no stale entry.
foreach(_layer IN LISTS VX_LAYERS)
  string(REPLACE "|" ";" _folders "${_layer}")
  foreach(_folder IN LISTS _folders)
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${_folder}")
      string(APPEND _faults "  the layer ${_folder} names no folder of ${SOURCE_DIR}\n")
    endif()
  endforeach()
endforeach()

# The header an include names, as a path from the source folder: relative to the including
# file's folder when a file is there (or the path climbs with ".."), otherwise from the source
# folder. A path outside the source folder comes back as it is written (no layer holds it).
function(vx_header_of file header out)
  get_filename_component(_dir "${SOURCE_DIR}/${file}" DIRECTORY)
  if(EXISTS "${_dir}/${header}" OR header MATCHES "^\\.\\.?/")
    get_filename_component(_path "${header}" ABSOLUTE BASE_DIR "${_dir}")
  else()
    get_filename_component(_path "${header}" ABSOLUTE BASE_DIR "${SOURCE_DIR}")
  endif()
  file(RELATIVE_PATH _relative "${SOURCE_DIR}" "${_path}")
  if(_relative MATCHES "^\\.\\./")
    set(_relative "${header}")
  endif()
  set(${out} "${_relative}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.y")
if(NOT _files)
  message(FATAL_ERROR "No sources found under ${SOURCE_DIR}")
endif()
foreach(_file IN LISTS _files)
  if(NOT _file MATCHES "^ui/")
    file(STRINGS "${SOURCE_DIR}/${_file}" _qtIncludes
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Q[A-Za-z]")
    foreach(_line IN LISTS _qtIncludes)
      string(APPEND _faults "  ${_file} includes Qt outside ui/: ${_line}\n")
    endforeach()
  endif()
  vx_layer_of("${_file}" _own)
  if(_own EQUAL -1)
    # The process entry (main.cpp) may include every layer; any other file lies in a layer.
    if(NOT _file STREQUAL "main.cpp")
      string(APPEND _faults "  ${_file} lies in no layer: add its folder to VX_LAYERS\n")
    endif()
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" _written
           "${_line}")
    vx_header_of("${_file}" "${_written}" _header)
    vx_layer_of("${_header}" _target)
    if(_target GREATER _own)
      list(GET VX_LAYERS ${_own} _ownName)
      list(GET VX_LAYERS ${_target} _targetName)
      string(APPEND _faults "  ${_file} (${_ownName}) includes ${_written} (${_targetName})\n")
    endif()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "Includes that point from a lower layer to a higher one, Qt outside ui/, or peers in the session:\n${_faults}")
endif()
message(STATUS "Layers kept: no include points up.")
