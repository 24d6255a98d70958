# AddressSanitizer + UndefinedBehaviorSanitizer for every target that links
# vardolin_flags. Any report ends the process (no recovery), so a test that
# touches freed memory or overflows an integer fails instead of passing quietly.
if(VARDOLIN_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "VARDOLIN_SANITIZE needs gcc or clang")
  endif()
  set(VARDOLIN_SANITIZER_FLAGS
    -fsanitize=address,undefined
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_compile_options(vardolin_flags INTERFACE ${VARDOLIN_SANITIZER_FLAGS})
  target_link_options(vardolin_flags INTERFACE -fsanitize=address,undefined)
  message(STATUS "Vardolin: AddressSanitizer and UndefinedBehaviorSanitizer on")
endif()
