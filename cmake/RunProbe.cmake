# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_run_probe(PROGRAM OUT): runs PROGRAM, a probe built for the
# target that prints "probe" and a newline, on this machine: through
# CMAKE_CROSSCOMPILING_EMULATOR where the toolchain names one (qemu-user, or
# Wine), else directly. OUT is empty where the probe printed just that and
# exited 0, else what went wrong: its status and the last line it wrote to
# standard error, which is where an emulator or a loader says why.
function(substring_demo_run_probe program out)
  set(emulator "")
  if(DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  execute_process(
    COMMAND ${emulator} "${program}"
    OUTPUT_VARIABLE printed
    ERROR_VARIABLE complaint
    RESULT_VARIABLE status)
  set(${out} "" PARENT_SCOPE)
  if(NOT status EQUAL 0 OR NOT printed STREQUAL "probe\n")
    string(STRIP "${complaint}" complaint)
    string(REGEX REPLACE ".*\n" "" complaint "${complaint}")
    set(${out} "status ${status}: ${complaint}" PARENT_SCOPE)
  endif()
endfunction()
