# Runs the test suite under valgrind's memcheck, following it into every
# program it starts but strace (which cannot run under valgrind). Valgrind
# writes each process's report to a file of its own, never to the process's
# standard error, so the cases with standard error closed or captured see
# only what the program itself wrote. Any memory error or definite or
# indirect leak fails the run, and the reports are printed.
#
# Valgrind opens its report file on the lowest free descriptor, so where one
# of the program's standard descriptors is closed, the program would find it
# open on the report. The cases with a closed descriptor (named so) are left
# out here; the program goes the same way when standard output is /dev/full,
# which stays in.
#
# Usage: cmake -DVALGRIND=... -DSUITE=... -DLOG_DIR=... -P memcheck.cmake
file(REMOVE_RECURSE "${LOG_DIR}")
file(MAKE_DIRECTORY "${LOG_DIR}")

execute_process(
  COMMAND
    "${VALGRIND}" --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
    --errors-for-leak-kinds=definite,indirect --trace-children=yes --trace-children-skip=*/strace
    "--log-file=${LOG_DIR}/%p.log" "${SUITE}"
    "--gtest_filter=-*Closed*"
  RESULT_VARIABLE result)

file(GLOB logs "${LOG_DIR}/*.log")
set(reports "")
foreach(log IN LISTS logs)
  file(READ "${log}" report)
  if(NOT report STREQUAL "")
    string(APPEND reports "${log}:\n${report}\n")
  endif()
endforeach()

if(NOT result EQUAL 0 OR NOT reports STREQUAL "")
  message(FATAL_ERROR "memcheck: the suite under valgrind ended with ${result}\n${reports}")
endif()
