# Third-party pieces: Boost headers (shared_array), GoogleTest built from Debian's sources so that
# both the native and the MinGW build use the same code, Google Benchmark for bench/.

find_path(KORVANE_BOOST_ROOT boost/shared_array.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT KORVANE_BOOST_ROOT)
  message(FATAL_ERROR "Boost headers not found (boost/shared_array.hpp; Debian package libboost-dev)")
endif()
add_library(korvane_boost INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # Adding /usr/include itself to a cross build would pull in the host's C library headers,
  # so expose only the boost folder through a link in the build tree.
  set(_boost_shim ${CMAKE_BINARY_DIR}/boost-include)
  file(MAKE_DIRECTORY ${_boost_shim})
  file(CREATE_LINK ${KORVANE_BOOST_ROOT}/boost ${_boost_shim}/boost SYMBOLIC)
  target_include_directories(korvane_boost SYSTEM INTERFACE ${_boost_shim})
else()
  target_include_directories(korvane_boost SYSTEM INTERFACE ${KORVANE_BOOST_ROOT})
endif()

if(KORVANE_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in /usr/src/googletest (Debian package googletest)")
  endif()
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  enable_testing()
endif()

if(KORVANE_BENCH)
  find_package(benchmark REQUIRED)
endif()
