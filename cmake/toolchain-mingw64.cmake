# Cross-building for 64-bit Windows with MinGW-w64 (the POSIX-threads variant,
# which std::thread and std::mutex need). Everything is linked statically so
# that an executable runs on a bare Windows, or under Wine, without MinGW's DLLs.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DVARDOLIN_BUILD_GUI=OFF
#
# Tests run through Wine when it is installed (CTest prefixes each test command).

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

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VARDOLIN_WINE wine)
  if(VARDOLIN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDOLIN_WINE})
  endif()
endif()
