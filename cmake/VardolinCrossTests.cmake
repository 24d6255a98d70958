# Tests of a cross build (Windows executables run under Wine).
#
# No GoogleTest for the target system is installed, so it is built from Debian's
# googletest sources with the same toolchain. Each test executable becomes one
# CTest test: listing the tests of an executable at build time would start the
# emulator once per executable during the build, which is slow and breaks the
# build whenever Wine is not ready; the suite's own output still names every test.
#
# Every suite that the native build registers (gtest_discover_tests) is built and
# run here too, so a new suite needs no edit of this file. The exceptions:
# - a whole suite that cannot work on Windows is named in VARDOLIN_NOT_ON_WINDOWS
#   below, with the reason;
# - a single case that fails only because of Wine is named, with the reason, in
#   tests/windows/wine-skips.txt; it is filtered out of every run and listed by
#   the Windows stage.

if(NOT EXISTS ${VARDOLIN_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${VARDOLIN_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# GoogleTest uses the Win32 primitives on Windows; winpthreads would only be mixed in.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${VARDOLIN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(GoogleTest)

# Suites that stay out of the Windows build: "target: why".
set(VARDOLIN_NOT_ON_WINDOWS
  "vardolin_reliability_tests: kills saving processes with POSIX signals and checks POSIX file modes"
)

# Wine-only skips: "Suite.Case  reason" per line; # starts a comment.
set(VARDOLIN_WINE_SKIPS_FILE ${CMAKE_SOURCE_DIR}/tests/windows/wine-skips.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARDOLIN_WINE_SKIPS_FILE})
set(VARDOLIN_WINE_SKIPS)
file(STRINGS ${VARDOLIN_WINE_SKIPS_FILE} _skip_lines)
foreach(line IN LISTS _skip_lines)
  if(line MATCHES "^[ \t]*([A-Za-z0-9_/*]+\\.[A-Za-z0-9_/*]+)[ \t]+[^ \t#]")
    list(APPEND VARDOLIN_WINE_SKIPS ${CMAKE_MATCH_1})
  elseif(NOT line MATCHES "^[ \t]*(#.*)?$")
    message(FATAL_ERROR "wine-skips.txt: each skip needs a test name and a reason: '${line}'")
  endif()
endforeach()
list(JOIN VARDOLIN_WINE_SKIPS ":" VARDOLIN_WINE_SKIP_FILTER)

# The emulator: Wine through a wrapper that sets the locale, the DLL path of Qt
# and of the MinGW runtime, and the build's own Wine prefix.
set(VARDOLIN_WINE_DLL_DIRS)
if(VARDOLIN_QT_WINDOWS)
  list(APPEND VARDOLIN_WINE_DLL_DIRS ${VARDOLIN_QT_WINDOWS}/bin)
  foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "MinGW runtime ${dll} not found by ${CMAKE_CXX_COMPILER}")
    endif()
    get_filename_component(dir ${found} DIRECTORY)
    list(APPEND VARDOLIN_WINE_DLL_DIRS ${dir})
  endforeach()
  list(REMOVE_DUPLICATES VARDOLIN_WINE_DLL_DIRS)
endif()
set(VARDOLIN_WINE_DLL_PATH)
foreach(dir IN LISTS VARDOLIN_WINE_DLL_DIRS)
  string(REPLACE "/" "\\" windows_dir "Z:${dir}")
  list(APPEND VARDOLIN_WINE_DLL_PATH "${windows_dir}")
endforeach()
list(JOIN VARDOLIN_WINE_DLL_PATH ";" VARDOLIN_WINE_DLL_PATH)
# The offscreen platform on Windows reads fonts from one folder of font files
# instead of asking Windows: give it Liberation Sans, Arial's metric twin, so that
# offscreen tests measure text as the windows platform does.
set(VARDOLIN_WINE_FONT_DIR)
file(GLOB _liberation_sans /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf)
if(_liberation_sans)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/qt-fonts)
  file(COPY ${_liberation_sans} DESTINATION ${CMAKE_BINARY_DIR}/qt-fonts)
  string(REPLACE "/" "\\" VARDOLIN_WINE_FONT_DIR "Z:${CMAKE_BINARY_DIR}/qt-fonts")
endif()
set(VARDOLIN_WINE_DEFAULT_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(VARDOLIN_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(VARDOLIN_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
configure_file(${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh.in ${VARDOLIN_WINE_RUN}
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDOLIN_WINE_RUN})
endif()

# What the Windows stage builds: every suite below, and nothing else of the tree
# (developer tools need not build for Windows).
add_custom_target(vardolin_windows_suite)

# Takes the place of GoogleTest's discovery for every suite of the cross build.
function(gtest_discover_tests target)
  foreach(entry IN LISTS VARDOLIN_NOT_ON_WINDOWS)
    if(entry MATCHES "^${target}:")
      message(STATUS "Windows cross build: ${entry}")
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      return()
    endif()
  endforeach()
  add_dependencies(vardolin_windows_suite ${target})
  cmake_parse_arguments(arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
    "WORKING_DIRECTORY;TEST_PREFIX;TEST_SUFFIX;TEST_LIST;DISCOVERY_TIMEOUT;XML_OUTPUT_DIR;DISCOVERY_MODE"
    "EXTRA_ARGS;PROPERTIES;TEST_FILTER" ${ARGN})
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(name ${arg_TEST_PREFIX}${target}${arg_TEST_SUFFIX})
  set(filter ${arg_TEST_FILTER})
  if(VARDOLIN_WINE_SKIP_FILTER)
    if(NOT filter)
      set(filter "*")
    endif()
    if(filter MATCHES "-")
      string(APPEND filter ":${VARDOLIN_WINE_SKIP_FILTER}")
    else()
      string(APPEND filter "-${VARDOLIN_WINE_SKIP_FILTER}")
    endif()
  endif()
  set(filter_arg)
  if(filter)
    set(filter_arg --gtest_filter=${filter})
  endif()
  # Each run leaves a report of its cases, which the Windows stage adds up. The
  # path is relative: the test sees the build folder through a drive letter.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-results)
  file(RELATIVE_PATH report ${arg_WORKING_DIRECTORY} ${CMAKE_BINARY_DIR}/test-results/${name}.xml)
  set(report --gtest_output=xml:${report})
  add_test(NAME ${name} COMMAND ${target} ${filter_arg} ${report} ${arg_EXTRA_ARGS}
           WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS windows)
  if(arg_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
  endif()
  if(arg_TEST_LIST)
    set(${arg_TEST_LIST} ${name} PARENT_SCOPE)
  endif()
endfunction()
