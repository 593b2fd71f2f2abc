# Runs maxhost on a start-up scripts folder in which KorvaneStartup.ms cannot be written (a
# folder of that name is in the way): Start returns 1, the host unloads the plug-in, no message
# box is shown and none of the plug-in's functions is left.
#   cmake -DMAXHOST=<maxhost> -DPLUGIN_DIR=<dir> -DWORK_DIR=<dir> [-DEMULATOR=<runner>] -P ...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/scripts/KorvaneStartup.ms")
execute_process(
  COMMAND ${EMULATOR} "${MAXHOST}" --plugins "${PLUGIN_DIR}" --scripts "${WORK_DIR}/scripts"
          -e "format \"functions: % %\\n\" korvaneDefaultCallBack launchKorvaneUtility"
          -e "b = Dummy name:\"after\"" -e "format \"created %\\n\" b.name"
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 120)
string(REPLACE "\r\n" "\n" out "${out}")
set(problems "")
if(NOT status EQUAL 0)
  string(APPEND problems "exit status ${status}\n")
endif()
if(NOT err MATCHES "Korvane.gup\" not loaded: its utility asked to be unloaded")
  string(APPEND problems "no unload message on standard error\n")
endif()
if(NOT out STREQUAL "functions: undefined undefined\ncreated after\n")
  string(APPEND problems "unexpected listener output\n")
endif()
if(out MATCHES "Korvane Message" OR err MATCHES "Korvane Message")
  string(APPEND problems "a message box was shown\n")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "blocked start-up script:\n${problems}--- stdout\n${out}--- stderr\n${err}")
endif()
