# Writes a man page from its template and the program's own --help, so the two cannot differ:
# @HELP@ becomes the help text word for word (a no-fill block), @VERSION@ the project's version,
# @PLUGIN_SUBDIR@ the plug-in folder below the installation prefix.
#   cmake -DPROGRAM=bin/vrmesh -DTEMPLATE=vrmesh.1.in -DOUTPUT=vrmesh.1 -DVERSION=0.2.0
#         -DPLUGIN_SUBDIR=lib/x86_64-linux-gnu/korvane/plugins -P ManPage.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${err}")
endif()
# roff: a backslash is \e, a minus sign \- (so options copy as typed), and a line that starts with
# a control character is kept as text by \&.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
file(READ ${TEMPLATE} page)
string(REPLACE "@HELP@" ".nf\n${help}\n.fi" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@PLUGIN_SUBDIR@" "${PLUGIN_SUBDIR}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
