# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Runs the test suite under valgrind's memcheck, following it into every
# program it starts but strace (which cannot run under valgrind, so the
# program is not checked in the cases that trace it), ls and cat (which
# cases run to read a child's descriptors, signals and limits from /proc,
# where valgrind's own would show), and sh and sleep (which the time-limit
# case needs started well within its limit). Any memory error or definite or indirect
# leak fails the run, and the report is printed.
#
# Every process writes its report to descriptor LOG_FD, far above the
# standard ones, which is a pipe into the file LOG. So the report takes no
# standard descriptor's place when a case closes one, never mixes with what
# the program itself writes to standard error, and is not cut short where a
# case limits the size of the files the program may write. For that limit,
# valgrind's gdb server (which keeps a file of its own) is left off.
#
# Usage: cmake -DVALGRIND=... -DSUITE=... -DLOG=... -DLOG_FD=... -P memcheck.cmake
file(REMOVE "${LOG}")

execute_process(
  COMMAND
    bash -c "set -o pipefail; exec 3>&1; \"$@\" ${LOG_FD}>&1 1>&3 3>&- | cat >\"$0\"" "${LOG}" "${VALGRIND}" --quiet
    --error-exitcode=99 --vgdb=no --leak-check=full --show-leak-kinds=definite,indirect
    --errors-for-leak-kinds=definite,indirect --trace-children=yes --trace-children-skip=*/strace,*/ls,*/cat,*/sh,*/sleep
    "--log-fd=${LOG_FD}" "${SUITE}"
  RESULT_VARIABLE result)

file(READ "${LOG}" report)
if(NOT result EQUAL 0 OR NOT report STREQUAL "")
  message(FATAL_ERROR "memcheck: the suite under valgrind ended with ${result}\n${report}")
endif()
