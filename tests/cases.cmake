# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Read by ctest as it starts (a TEST_INCLUDE_FILES entry that sets the
# variables below): lists the cases of a GoogleTest suite and adds each as a
# test of its own, which runs the suite on that case alone. A test is skipped
# only when the suite ends with status SKIPPED, as its main does when every
# case it ran skipped. GoogleTest's CMake module would also count as skipped
# any test whose output holds GoogleTest's skip marker, and a failing case
# may echo that from the program it runs.
#
# Variables: SUITE, the command that runs the suite (a list: an emulator's
# words, then the suite); TIMEOUT, each test's timeout in seconds; SKIPPED,
# the suite's status for a run whose every case skipped; PROPERTIES,
# further test properties for each (PROPERTY VALUE...).
list(GET SUITE -1 suite_binary)
if(NOT EXISTS "${suite_binary}")
  # Nothing to list before the suite is built; a test says so.
  get_filename_component(suite_name "${suite_binary}" NAME_WE)
  add_test(${suite_name}_NOT_BUILT ${suite_name}_NOT_BUILT)
  return()
endif()
execute_process(
  COMMAND ${SUITE} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result
  # An emulator's first run may have to set itself up (Wine makes its
  # prefix), which takes longer than a case.
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "substring-demo: cannot list the cases of ${suite_binary}: ${result}\n${listing}${listing_errors}")
endif()

# The listing is a line for each test suite ("Name." at its start), then a
# line for each of its cases, indented by two spaces, a parameterised case
# followed by a comment on its value.
string(REPLACE "\n" ";" lines "${listing}")
set(test_suite "")
set(listed_a_case FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(test_suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$" AND NOT test_suite STREQUAL "")
    set(name "${test_suite}.${CMAKE_MATCH_1}")
    add_test("${name}" ${SUITE} "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES TIMEOUT ${TIMEOUT} SKIP_RETURN_CODE ${SKIPPED} ${PROPERTIES})
    set(listed_a_case TRUE)
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "substring-demo: a line that is no case in the listing of ${suite_binary}: ${line}")
  endif()
endforeach()
if(NOT listed_a_case)
  message(FATAL_ERROR "substring-demo: ${suite_binary} listed no case\n${listing}${listing_errors}")
endif()
