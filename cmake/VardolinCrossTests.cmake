# Tests of a cross build (Windows executables run under Wine).
#
# No GoogleTest for the target system is installed, so it is built from Debian's
# googletest sources with the same toolchain. Each test executable becomes one
# CTest test: listing the tests of an executable at build time would start the
# emulator once per executable during the build, which is slow and breaks the
# build whenever Wine is not ready; the suite's own output still names every test.

set(VARDOLIN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target system")
if(NOT EXISTS ${VARDOLIN_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${VARDOLIN_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# GoogleTest uses the Win32 primitives on Windows; winpthreads would only be mixed in.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${VARDOLIN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(GoogleTest)

# The suites known to build and pass on Windows. Others may use POSIX calls
# (fork, signals, /proc): they are left out of the cross build, and named at
# configure time, instead of breaking it. Add a suite here once it is portable.
set(VARDOLIN_WINDOWS_TEST_TARGETS
  vardolin_core_tests
  vardolin_cli_tests
  process_tests
  vardolin_windows_tests
  CACHE STRING "Test executables built and run in the Windows cross build")

# What the Windows stage builds: the listed suites, the tool and the process layer,
# and nothing else of the tree (developer tools need not build for Windows).
add_custom_target(vardolin_windows_suite)

# Takes the place of GoogleTest's discovery for every suite of the cross build.
function(gtest_discover_tests target)
  if(NOT target IN_LIST VARDOLIN_WINDOWS_TEST_TARGETS)
    message(STATUS "Windows cross build: ${target} is not built (not in VARDOLIN_WINDOWS_TEST_TARGETS)")
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  add_dependencies(vardolin_windows_suite ${target})
  cmake_parse_arguments(arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
    "WORKING_DIRECTORY;TEST_PREFIX;TEST_SUFFIX;TEST_LIST;DISCOVERY_TIMEOUT;XML_OUTPUT_DIR;DISCOVERY_MODE"
    "EXTRA_ARGS;PROPERTIES;TEST_FILTER" ${ARGN})
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(name ${arg_TEST_PREFIX}${target}${arg_TEST_SUFFIX})
  set(filter)
  if(arg_TEST_FILTER)
    set(filter --gtest_filter=${arg_TEST_FILTER})
  endif()
  # Each run leaves a report of its cases, which the Windows stage adds up. The
  # path is relative: the test sees the build folder through a drive letter.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-results)
  file(RELATIVE_PATH report ${arg_WORKING_DIRECTORY} ${CMAKE_BINARY_DIR}/test-results/${name}.xml)
  set(report --gtest_output=xml:${report})
  add_test(NAME ${name} COMMAND ${target} ${filter} ${report} ${arg_EXTRA_ARGS}
           WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS windows)
  if(arg_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
  endif()
  if(arg_TEST_LIST)
    set(${arg_TEST_LIST} ${name} PARENT_SCOPE)
  endif()
endfunction()
