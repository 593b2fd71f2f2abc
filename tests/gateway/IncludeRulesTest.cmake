# The include rules against small trees, one source file each: what they must refuse and what
# they must let through.
#   cmake -DCHECK=<IncludeRules.cmake> -DWORK=<scratch folder> -P IncludeRulesTest.cmake

cmake_minimum_required(VERSION 3.25)

# file (under src/; "../tools/..." for the other folders) | the file's one include line |
# expected: pass, or the header the check must name
set(cases
  # The host only through gateway/.
  "gateway/HostServices.h|#include <windows.h>|pass"
  "gateway/VRayServices.h|#include \"maxsdk.h\"|pass"
  "import/MeshImport.cpp|#include \"gateway/HostServices.h\"|pass"
  "import/MeshNames.cpp|#include \"import/mesh.h\"|pass"
  "plugin/KorvaneLifecycle.cpp|// #include <windows.h>|pass"
  "meshfile/Win32RawFile.cpp|#include <windows.h>|pass"
  "dialog/Credits.cpp|#include <shellapi.h>|shellapi.h"
  "dialog/FilePicker.cpp|#include <commdlg.h>|commdlg.h"
  "registry/SceneSweep.cpp|  #  include \"maxscript.h\"|maxscript.h"
  "import/MeshAssembly.cpp|#include \"mesh.h\"|mesh.h"
  "import/ProxyImport.h|#include \"../../host/sdk/include/maxsdk.h\"|../../host/sdk/include/maxsdk.h"
  "meshfile/VoxelMeshFile.cpp|#include \"maxsdk.h\"|maxsdk.h"
  "meshfile/Win32RawFile.cpp|#include <commctrl.h>|commctrl.h"
  "plugin/KorvaneLifecycle.cpp|#include <windows.h>|windows.h"
  # gateway/ includes nothing of the other folders.
  "gateway/Korvane.h|#include \"gateway/KeyList.h\"|pass"
  "gateway/Messages.h|#include <string>|pass"
  "gateway/ModuleState.h|#include \"registry/InstanceKeys.h\"|registry/InstanceKeys.h"
  "gateway/HostServices.h|#include \"plugin/KorvaneClassDesc.h\"|plugin/KorvaneClassDesc.h"
  # Nothing outside plugin/ includes it.
  "plugin/ModuleObjects.cpp|#include \"registry/Primitives.h\"|pass"
  "plugin/Exports.cpp|#include \"plugin/KorvaneClassDesc.h\"|pass"
  "registry/Primitives.cpp|#include \"plugin/ModuleState.h\"|plugin/ModuleState.h"
  "dialog/UtilityDialog.cpp|#include \"plugin/CallbackScripts.h\"|plugin/CallbackScripts.h"
  # meshfile/detail/ only from a meshfile/ folder, in src/ and in the other folders.
  "meshfile/VoxelMeshFile.cpp|#include \"meshfile/detail/ReaderState.h\"|pass"
  "meshfile/VoxelMeshOpen.cpp|#include \"detail/ByteOrder.h\"|pass"
  "import/MeshImport.cpp|#include \"meshfile/VoxelMeshFile.h\"|pass"
  "import/MeshImport.cpp|#include \"meshfile/detail/GrowArray.h\"|meshfile/detail/GrowArray.h"
  "convert/VrmeshToTriangles.cpp|#include \"../meshfile/detail/VoxelEntry.h\"|../meshfile/detail/VoxelEntry.h"
  "../tests/meshfile/OpenTest.cpp|#include \"meshfile/detail/GrowArray.h\"|pass"
  "../tools/vrmesh/Info.cpp|#include \"meshfile/PlatformRawFile.h\"|pass"
  "../tools/vrmesh/Info.cpp|#include \"meshfile/detail/ByteOrder.h\"|meshfile/detail/ByteOrder.h"
  "../tests/import/MeshAssemblyTest.cpp|#include \"../../src/meshfile/detail/ReaderState.h\"|../../src/meshfile/detail/ReaderState.h"
  "../bench/import/ImportBench.cpp|#include <meshfile/detail/VoxelEntry.h>|meshfile/detail/VoxelEntry.h"
  "../python/VrmeshModule.cpp|// #include \"meshfile/detail/ByteOrder.h\"|pass")

set(failures)
set(n 0)
foreach(case IN LISTS cases)
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)

  set(tree "${WORK}/case${n}")
  file(REMOVE_RECURSE "${tree}")
  foreach(header sdk/include/maxsdk.h sdk/include/mesh.h maxscript/include/maxscript.h
                 win32/include/windows.h win32/include/commctrl.h win32/include/commdlg.h
                 win32/include/shellapi.h)
    file(WRITE "${tree}/host/${header}" "")
  endforeach()
  if(file MATCHES "^\\.\\./")
    string(SUBSTRING "${file}" 3 -1 file)
    set(path "${tree}/${file}")
  else()
    set(path "${tree}/src/${file}")
  endif()
  file(MAKE_DIRECTORY "${tree}/src")
  file(WRITE "${path}" "// ${file}\n${line}\n\nint x;\n")

  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_ROOT=${tree}/src" "-DHOST_ROOT=${tree}/host"
            "-DOTHER_ROOTS=${tree}/tools,${tree}/python,${tree}/tests,${tree}/bench"
            "-DSTAMP=${tree}/checked.stamp" -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(label "case ${n} (${file}: ${line})")
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      list(APPEND failures "${label}: refused\n${err}")
    elseif(NOT EXISTS "${tree}/checked.stamp")
      list(APPEND failures "${label}: passed without writing the stamp")
    endif()
  else()
    string(FIND "${err}" "${file}: ${expected}" at)
    if(result EQUAL 0)
      list(APPEND failures "${label}: let through")
    elseif(at EQUAL -1)
      list(APPEND failures "${label}: refused without naming '${file}: ${expected}'\n${err}")
    elseif(EXISTS "${tree}/checked.stamp")
      list(APPEND failures "${label}: refused but wrote the stamp")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${n} cases as expected")
