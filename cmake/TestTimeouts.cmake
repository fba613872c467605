# Seconds one test of a label may run before CTest stops it and counts it failed. Each is
# far above what its slowest test takes on a loaded machine under its sanitizer (a few
# seconds under AddressSanitizer; the stress tests up to about 15 s under ThreadSanitizer),
# and small enough that a hanging test fails the run long before CI's 90-minute limit.
set(ZELVO_TEST_TIMEOUT_engine 120)
set(ZELVO_TEST_TIMEOUT_gui 120)
set(ZELVO_TEST_TIMEOUT_stress 300)
# Starting the private JACK server may wait on a slow machine; the tests themselves are short.
set(ZELVO_TEST_TIMEOUT_jack 180)
set(ZELVO_TEST_TIMEOUT_fuzz 300)

function(zelvo_test_timeout label out)
  if(NOT DEFINED ZELVO_TEST_TIMEOUT_${label})
    message(FATAL_ERROR "no test timeout for label '${label}' in cmake/TestTimeouts.cmake")
  endif()
  set(${out} ${ZELVO_TEST_TIMEOUT_${label}} PARENT_SCOPE)
endfunction()
