# Cross-building for 64-bit Windows with MinGW-w64 (the POSIX-threads variant,
# which std::thread and std::mutex need).
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DVARDOLIN_BUILD_GUI=OFF
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DVARDOLIN_QT_WINDOWS=$(scripts/build-qt-windows.sh)
#
# Without Qt everything is linked statically, so that an executable runs on a
# bare Windows, or under Wine, without MinGW's DLLs. With Qt for Windows
# (VARDOLIN_QT_WINDOWS, the prefix scripts/build-qt-windows.sh installs) the Qt
# DLLs already need MinGW's runtime DLLs; the programs then use the same DLLs,
# so that one C++ runtime serves the program and Qt.
#
# Tests run through Wine when it is installed (CTest prefixes each test command
# with tests/windows/wine-run.sh, which sets up the locale and the DLL path).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARDOLIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARDOLIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARDOLIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VARDOLIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARDOLIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(VARDOLIN_QT_WINDOWS)
  # Qt for Windows is searched inside its own prefix; its build tools (moc, rcc,
  # uic) are the host's, of the same version.
  # The prefix path names lib/cmake below the root: a prefix path equal to a
  # root path would be joined to it by CMake's rerooting instead of searched.
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VARDOLIN_QT_WINDOWS})
  list(PREPEND CMAKE_PREFIX_PATH ${VARDOLIN_QT_WINDOWS}/lib/cmake)
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARDOLIN_QT_WINDOWS)
  set(QT_HOST_PATH /usr CACHE PATH "Host Qt whose tools build for the Windows Qt")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of the host Qt")
else()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VARDOLIN_WINE wine)
  if(VARDOLIN_WINE)
    get_filename_component(_vardolin_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${_vardolin_source}/tests/windows/wine-run.sh)
  endif()
endif()
