# The include rules of the plug-in's floors, checked over every source under SOURCE_ROOT (src/);
# fails naming each file and include that breaks one. Writes STAMP when all hold.
#   cmake -DSOURCE_ROOT=<src> -DHOST_ROOT=<host> [-DOTHER_ROOTS=<dir>,<dir>...] -DSTAMP=<file>
#         -P IncludeRules.cmake
#
# 1. The host only through gateway/: outside it no file includes a host header, that is any file
#    of the stand-in host's include folders (HOST_ROOT/*/include: the SDK, MAXScript, V-Ray and
#    the Windows user interface, which the Windows build takes from the platform), by its name or
#    by a path into HOST_ROOT. The one exception: the mesh file library's Windows backend includes
#    <windows.h> for the operating system's file calls; that library links nothing of the host.
# 2. gateway/ is the bottom floor: of our folders it includes only its own.
# 3. plugin/ is the top floor: no file outside it includes it.
# 4. meshfile/detail/ is the mesh file library's own: only files of a meshfile/ folder (the
#    library in src/, its tests and benchmarks under OTHER_ROOTS) include it. This rule alone is
#    also checked over OTHER_ROOTS (the tools, the module, the host, tests, benchmarks), whose
#    files are named from the roots' parent ("tools/vrmesh/Info.cpp").

cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_ROOT HOST_ROOT STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "IncludeRules.cmake: ${var} not given")
  endif()
endforeach()

file(GLOB_RECURSE host_files LIST_DIRECTORIES false "${HOST_ROOT}/*/include/*")
set(host_headers)
foreach(path IN LISTS host_files)
  string(REGEX REPLACE "^.*/include/" "" name "${path}")
  list(APPEND host_headers "${name}")
endforeach()
if(NOT host_headers)
  message(FATAL_ERROR "IncludeRules.cmake: no host headers under ${HOST_ROOT}/*/include")
endif()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
  "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.hpp" "${SOURCE_ROOT}/*.c" "${SOURCE_ROOT}/*.cpp")
list(SORT sources)
set(violations)
foreach(path IN LISTS sources)
  file(RELATIVE_PATH file "${SOURCE_ROOT}" "${path}")
  file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "([<\"])([^>\"]+)[>\"]" _ "${line}")
    set(quoted "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    if(file MATCHES "^gateway/")
      if(quoted STREQUAL "\"" AND header MATCHES "/" AND NOT header MATCHES "^gateway/")
        list(APPEND violations "  ${file}: ${header} (gateway/ includes nothing of the other folders)")
      endif()
      continue()
    endif()
    if(header MATCHES "(^|/)meshfile/detail/" AND NOT file MATCHES "^meshfile/")
      list(APPEND violations "  ${file}: ${header} (private to the mesh file library: include its public headers)")
    elseif(header MATCHES "^plugin/" AND NOT file MATCHES "^plugin/")
      list(APPEND violations "  ${file}: ${header} (plugin/ is the top floor: nothing includes it)")
    elseif(file MATCHES "^meshfile/" AND header STREQUAL "windows.h")
    elseif(header IN_LIST host_headers OR header MATCHES "(^|/)host/")
      list(APPEND violations "  ${file}: ${header} (a host header: include gateway/HostServices.h or gateway/VRayServices.h)")
    endif()
  endforeach()
endforeach()

# Rule 4 over the other roots.
if(DEFINED OTHER_ROOTS)
  string(REPLACE "," ";" other_roots "${OTHER_ROOTS}")
endif()
foreach(root IN LISTS other_roots)
  get_filename_component(root_name "${root}" NAME)
  file(GLOB_RECURSE other_sources LIST_DIRECTORIES false
    "${root}/*.h" "${root}/*.hpp" "${root}/*.c" "${root}/*.cpp")
  list(SORT other_sources)
  foreach(path IN LISTS other_sources)
    file(RELATIVE_PATH file "${root}" "${path}")
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
      set(header "${CMAKE_MATCH_1}")
      if(header MATCHES "(^|/)meshfile/detail/" AND NOT file MATCHES "^meshfile/")
        list(APPEND violations
          "  ${root_name}/${file}: ${header} (private to the mesh file library: include its public headers)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Includes against the plug-in's floors (src/gateway/IncludeRules.cmake):\n${text}\n")
endif()
file(TOUCH "${STAMP}")
