# Shared build settings and the helpers every folder uses:
#   korvane_add_library(name [OBJECT] SOURCES ... [PUBLIC ...] [PRIVATE ...])  the static library of a folder
#                                                  of src/ (OBJECT: an object library)
#   korvane_add_test(name SOURCES ... [LIBS ...] [INCLUDES ...])   a GoogleTest program run by CTest
#   korvane_add_fuzz(name SOURCES ... [LIBS ...] [INCLUDES ...])   a libFuzzer target (fuzz preset only)
#   korvane_add_bench(name SOURCES ... [LIBS ...] [INCLUDES ...])  a Google Benchmark program (release preset)
#   korvane_add_version_resource(target DESCRIPTION)              the Windows version resource of a module

add_library(korvane_warnings INTERFACE)
target_compile_options(korvane_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
# GCC 12 at -O3 reports overlapping copies inside std::string's own operator+ (a known false
# positive of that release, fixed in 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvane_warnings INTERFACE -Wno-restrict)
endif()

if(KORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KORVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MINGW)
  # Self-contained executables and DLLs: no libstdc++/libgcc/winpthread DLLs to ship to Wine.
  # winpthread's archive carries a version resource of its own (version.o, "POSIX WinThreads for
  # Windows") that the whole-archive link would put into every module beside ours; the build links
  # a copy without that member.
  find_library(KORVANE_WINPTHREAD_ARCHIVE NAMES libwinpthread.a REQUIRED)
  set(_winpthread ${CMAKE_BINARY_DIR}/winpthread/libwinpthread.a)
  if(NOT EXISTS ${_winpthread} OR ${KORVANE_WINPTHREAD_ARCHIVE} IS_NEWER_THAN ${_winpthread})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/winpthread)
    file(COPY_FILE ${KORVANE_WINPTHREAD_ARCHIVE} ${_winpthread}.new)
    execute_process(COMMAND ${CMAKE_AR} t ${_winpthread}.new OUTPUT_VARIABLE _members COMMAND_ERROR_IS_FATAL ANY)
    if(NOT _members MATCHES "(^|\n)version\.o\n")
      message(FATAL_ERROR "${KORVANE_WINPTHREAD_ARCHIVE} has no version.o member: look again at which member holds its version resource")
    endif()
    execute_process(COMMAND ${CMAKE_AR} d ${_winpthread}.new version.o COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME ${_winpthread}.new ${_winpthread})
  endif()
  add_link_options(-static-libgcc -static-libstdc++ -Wl,--whole-archive ${_winpthread} -Wl,--no-whole-archive)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/DialogResources.cmake)

# Folder with test data that tests find through the KORVANE_TEST_DATA environment variable.
set(KORVANE_TEST_DATA ${CMAKE_SOURCE_DIR}/tests/data)

# What every library of src/ shares: position-independent code (the plug-in module and the Python
# extension fold them in), hidden symbols (those two export their entry points alone), C++20, the
# project's warnings, and src/ as the include root (includes name their folder: "import/...").
function(korvane_add_library name)
  cmake_parse_arguments(L "OBJECT" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(L_OBJECT)
    add_library(${name} OBJECT ${L_SOURCES})
  else()
    add_library(${name} STATIC ${L_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE} korvane_warnings)
endfunction()

function(korvane_add_test name)
  if(NOT KORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # tests/ is the root of what tests share ("common/...").
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${T_INCLUDES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main korvane_warnings)
  # The plug-in's code loads its dialog and cursor from the module it runs in: here the test.
  if(korvane_core IN_LIST T_LIBS)
    korvane_add_dialog_resources(${name})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KORVANE_UI_AUTOMATION=1;KORVANE_TEST_DATA=${KORVANE_TEST_DATA};KORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KORVANE_PLUGIN_DIR=${KORVANE_PLUGIN_DIR}"
    TIMEOUT 300)
endfunction()

function(korvane_add_fuzz name)
  if(NOT KORVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

function(korvane_add_bench name)
  if(NOT KORVANE_BENCH)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark korvane_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# The module's version resource (Windows builds; elsewhere nothing): FileVersion and ProductVersion
# are the project's version, the only version resource in the module (see the winpthread copy above).
function(korvane_add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(_type ${target} TYPE)
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  if(_type STREQUAL "EXECUTABLE")
    set(KORVANE_VR_TYPE 0x1)
    set(_suffix ${CMAKE_EXECUTABLE_SUFFIX})
  else()
    set(KORVANE_VR_TYPE 0x2)
    get_target_property(_suffix ${target} SUFFIX)
    if(NOT _suffix)
      set(_suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    endif()
  endif()
  get_target_property(_prefix ${target} PREFIX)
  if(NOT _prefix)
    set(_prefix "")
  endif()
  set(KORVANE_VR_NAME ${_name})
  set(KORVANE_VR_FILE ${_prefix}${_name}${_suffix})
  set(KORVANE_VR_DESCRIPTION "${description}")
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionResource.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()
