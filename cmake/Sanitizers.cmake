if(ZELVO_SANITIZE)
  string(REPLACE ";" "," _san "${ZELVO_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
  # Clang links the AddressSanitizer runtime into each program unless told otherwise; as a
  # library of its own it stays behind the program in symbol lookup, as GCC's does, so the
  # tests' counting allocator finds the sanitizer's as the next malloc. The libFuzzer
  # targets count nothing and keep clang's usual runtime.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND "address" IN_LIST ZELVO_SANITIZE AND NOT ZELVO_FUZZ)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                    OUTPUT_VARIABLE _asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(_asan_dir "${_asan_runtime}" DIRECTORY)
    add_link_options(-shared-libasan "LINKER:-rpath,${_asan_dir}")
  endif()
endif()

# Coverage for libFuzzer on everything a fuzz target links; the targets themselves add
# -fsanitize=fuzzer for the driver.
if(ZELVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Options for the Qt-free libraries alone, after the build type's: a sanitizer tree builds
# its windows, tests and tools unoptimised, which compiles several times faster, and the
# engine, whose loops the tests run for long, with these (-O1 there).
set(ZELVO_ENGINE_FLAGS "" CACHE STRING "Extra compile options for the Qt-free libraries")
function(zelvo_engine_flags)
  if(NOT ZELVO_ENGINE_FLAGS)
    return()
  endif()
  separate_arguments(_flags UNIX_COMMAND "${ZELVO_ENGINE_FLAGS}")
  foreach(_target IN LISTS ARGN)
    if(TARGET ${_target})
      target_compile_options(${_target} PRIVATE ${_flags})
    endif()
  endforeach()
endfunction()
