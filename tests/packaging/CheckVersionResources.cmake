# Dumps each module's resources (windres -i MODULE -O rc) and checks that it holds one version
# resource, ours: FileVersion and ProductVersion VERSION, no other VERSIONINFO beside it (a
# static library's own, such as winpthread's "POSIX WinThreads for Windows", would be a second one
# under the same name and language).
#   cmake -DWINDRES=... -DVERSION=0.2.0 -DMODULES="a.gup;b.exe" -P CheckVersionResources.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "." ", " numeric "${VERSION}")
set(failures "")
foreach(module IN LISTS MODULES)
  execute_process(COMMAND ${WINDRES} -i ${module} -O rc
    OUTPUT_VARIABLE rc ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(APPEND failures "${module}: windres failed (${status}): ${err}\n")
    continue()
  endif()
  string(REGEX MATCHALL "VERSIONINFO" infos "${rc}")
  list(LENGTH infos count)
  if(NOT count EQUAL 1)
    string(REGEX MATCHALL "VALUE \"(FileDescription|FileVersion)\", \"[^\"]*\"" seen "${rc}")
    string(APPEND failures "${module}: ${count} version resources, expected 1: ${seen}\n")
    continue()
  endif()
  foreach(want "VALUE \"FileVersion\", \"${VERSION}\"" "VALUE \"ProductVersion\", \"${VERSION}\""
               "FILEVERSION ${numeric}, 0" "PRODUCTVERSION ${numeric}, 0")
    string(FIND "${rc}" "${want}" at)
    if(at EQUAL -1)
      string(APPEND failures "${module}: its version resource lacks ${want}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH MODULES n)
message(STATUS "${n} modules, one version resource each, version ${VERSION}")
