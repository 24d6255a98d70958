# Coverage-guided fuzzing with libFuzzer. Needs clang. The libraries are built
# with coverage instrumentation (fuzzer-no-link) and the sanitizers, so that
# every fuzz target sees inside the core code it drives; only the fuzz
# executables themselves link libFuzzer's main.
if(VARDOLIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VARDOLIN_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(vardolin_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(vardolin_flags INTERFACE -fsanitize=address,undefined)

  # vardolin_add_fuzzer(NAME SOURCES...): one libFuzzer executable linked against the core.
  function(vardolin_add_fuzzer name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE vardolin_core vardolin_flags)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endfunction()
  message(STATUS "Vardolin: libFuzzer targets on")
endif()
