# CTest runs a GoogleTest program once per test suite (--gtest_filter=Suite.*), not once per
# test: a sanitized program takes a few tenths of a second of CPU to start and to check for
# leaks at its exit, which over some 1,500 tests was a large part of the test command on two
# cores. After each build the program lists its suites (cmake/ListTestSuites.cmake); CTest
# reads that list when it runs. A suite's timeout is its label's for each test it holds, up
# to four times that: long enough for a busy machine, short enough to stop a hang.
#   zelvo_test_suites(target label [PROPERTIES name value ...])
function(zelvo_test_suites target label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
  zelvo_test_timeout(${label} _timeout)
  set(_list "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt")
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:${target}>" -D "OUT=${_list}"
                             -P ${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake
                     BYPRODUCTS ${_list}
                     VERBATIM)
  # The extra properties, quoted as set_tests_properties reads them.
  set(_properties "")
  foreach(_word IN LISTS arg_PROPERTIES)
    string(APPEND _properties " [==[${_word}]==]")
  endforeach()
  file(GENERATE OUTPUT ${_include} CONTENT
"if(NOT EXISTS [==[${_list}]==])
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
  return()
endif()
file(STRINGS [==[${_list}]==] _suites)
foreach(_line IN LISTS _suites)
  string(REPLACE \" \" \";\" _line \"\${_line}\")
  list(GET _line 0 _count)
  list(GET _line 1 _suite)
  if(_count GREATER 4)
    set(_count 4)
  endif()
  math(EXPR _timeout \"${_timeout} * \${_count}\")
  add_test(\"\${_suite}\" [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${_suite}.*\")
  set_tests_properties(\"\${_suite}\" PROPERTIES LABELS ${label} TIMEOUT \${_timeout}${_properties})
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
