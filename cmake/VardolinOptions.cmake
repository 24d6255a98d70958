# Every choice a build of Vardolin takes from its configure line, in one place.

option(VARDOLIN_BUILD_GUI "Build the Qt editor, the update check and their tests" ON)
option(VARDOLIN_BUILD_TESTS "Build the test suites" ON)
option(VARDOLIN_LIGHT_TEST_CODE "Compile the suites' own code with -O1 and line tables only" ON)
option(VARDOLIN_WERROR "Treat compiler warnings as errors" OFF)
option(VARDOLIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VARDOLIN_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
option(VARDOLIN_BUILD_BENCH "Build the benchmarks" OFF)

# The maker's update server: scheme and host (and port, if any), without a trailing slash.
# The update text and the update page paths are appended to it. The default lies under
# ".example", a domain reserved for documentation that never resolves, so a build made
# without choosing a real server checks harmlessly: the lookup fails and the update
# window shows an empty version. Release builds set the real server, e.g.
#   cmake -DVARDOLIN_UPDATE_SERVER=http://updates.example.org ..
set(VARDOLIN_UPDATE_SERVER "http://update.vardolin.example" CACHE STRING
    "Scheme and host of the update server that serves /Apps/Vardolin.txt and /Apps/Vardolin%20Update.html")

# Cross builds only. VARDOLIN_QT_WINDOWS, the prefix of Qt built for Windows, is
# read by cmake/toolchain-mingw64.cmake before this file runs; without it the
# Windows build has no GUI.
set(VARDOLIN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target system")
