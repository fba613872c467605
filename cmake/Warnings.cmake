# Applied per target so third-party code is untouched.
#   zelvo_warnings(target [TEST_PROGRAM])
# A test, benchmark or fuzz-replay program dereferences pointers that its assertions have
# just checked; at -O2 and above GCC cannot see those checks (nor the ones inside the
# standard library's and GoogleTest's inlined code) and warns of a null dereference at
# each. TEST_PROGRAM leaves that one warning to the program and its libraries.
function(zelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Woverloaded-virtual
                                           -Wnull-dereference -Wimplicit-fallthrough)
  # A switch over an enum that leaves a value out does not build, whatever ZELVO_WERROR says:
  # a control kind or button role nobody handles must not pass as a default.
  target_compile_options(${target} PRIVATE -Werror=switch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A unity batch includes .cpp files, which GCC then takes for headers: their file-local
    # types in a class would warn only because of the batch.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if("TEST_PROGRAM" IN_LIST ARGN)
    target_compile_options(${target} PRIVATE -Wno-null-dereference)
  endif()
  if(ZELVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
