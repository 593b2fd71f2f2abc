# Fails when a source under SOURCE_ROOT outside gateway/ includes a header of the host: any
# header of the stand-in host's include folders (HOST_ROOT/*/include: the SDK, MAXScript, V-Ray
# and the Windows user interface, which the Windows build takes from the platform), by its name
# or by a path into HOST_ROOT. Writes STAMP when the tree is clean.
#   cmake -DSOURCE_ROOT=<src> -DHOST_ROOT=<host> -DSTAMP=<file> -P HostIncludeCheck.cmake
#
# The one exception: the mesh file library's Windows backend includes <windows.h> for the
# operating system's file calls; that library links nothing of the host.

cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_ROOT HOST_ROOT STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "HostIncludeCheck.cmake: ${var} not given")
  endif()
endforeach()

file(GLOB_RECURSE host_files LIST_DIRECTORIES false "${HOST_ROOT}/*/include/*")
set(host_headers)
foreach(path IN LISTS host_files)
  string(REGEX REPLACE "^.*/include/" "" name "${path}")
  list(APPEND host_headers "${name}")
endforeach()
if(NOT host_headers)
  message(FATAL_ERROR "HostIncludeCheck.cmake: no host headers under ${HOST_ROOT}/*/include")
endif()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
  "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.hpp" "${SOURCE_ROOT}/*.c" "${SOURCE_ROOT}/*.cpp")
list(SORT sources)
set(violations)
foreach(path IN LISTS sources)
  file(RELATIVE_PATH file "${SOURCE_ROOT}" "${path}")
  if(file MATCHES "^gateway/")
    continue()
  endif()
  file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
    set(header "${CMAKE_MATCH_1}")
    if(file MATCHES "^meshfile/" AND header STREQUAL "windows.h")
      continue()
    endif()
    if(header IN_LIST host_headers OR header MATCHES "(^|/)host/")
      list(APPEND violations "  ${file}: ${header}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Host headers included outside src/gateway:\n${text}\n"
                      "The plug-in reaches the host only through gateway/HostServices.h and "
                      "gateway/VRayServices.h: include those instead.")
endif()
file(TOUCH "${STAMP}")
