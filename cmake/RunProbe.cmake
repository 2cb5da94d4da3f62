# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Running on this machine what the build makes for the target.
#
# substring_demo_run_probe(PROGRAM OUT): runs PROGRAM, a probe built for the
# target that prints "probe" and a newline, on this machine: through
# CMAKE_CROSSCOMPILING_EMULATOR where the toolchain names one (qemu-user, or
# Wine), else directly. OUT is empty where the probe printed just that and
# exited 0, else what went wrong: its status and the last line it wrote to
# standard error, which is where an emulator or a loader says why.
#
# substring_demo_why_target_cannot_run(WHY): empty where this build can run
# the programs it makes: natively, or in a cross build where a probe built
# for the target runs here, through CMAKE_CROSSCOMPILING_EMULATOR or
# directly (as i686 programs do on an x86_64 kernel); else the reason. The
# probe is linked as the test programs are, with the toolchain's
# SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS (cmake/Toolchain.cmake), and
# made and run once a configure.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Toolchain.cmake)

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

function(substring_demo_why_target_cannot_run why)
  set(${why} "" PARENT_SCOPE)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  get_property(known GLOBAL PROPERTY substring_demo_why_target_cannot_run SET)
  if(known)
    get_property(reason GLOBAL PROPERTY substring_demo_why_target_cannot_run)
    set(${why} "${reason}" PARENT_SCOPE)
    return()
  endif()
  set(probe "${PROJECT_BINARY_DIR}/CMakeFiles/substring-demo-run-probe")
  file(REMOVE "${probe}")
  try_compile(
    linked SOURCE_FROM_CONTENT probe.cpp "#include <iostream>\nint main() { std::cout << \"probe\\n\"; }\n"
    NO_CACHE
    LINK_OPTIONS ${SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS}
    COPY_FILE "${probe}")
  set(reason "")
  if(linked)
    substring_demo_run_probe("${probe}" complaint)
  else()
    set(complaint "it does not link")
  endif()
  if(complaint AND DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(reason "a program built for ${CMAKE_SYSTEM_PROCESSOR} does not run under ${CMAKE_CROSSCOMPILING_EMULATOR} (${complaint})")
  elseif(complaint)
    set(reason "a program built for ${CMAKE_SYSTEM_PROCESSOR} does not run here (${complaint}), and no emulator is named by CMAKE_CROSSCOMPILING_EMULATOR")
  endif()
  set_property(GLOBAL PROPERTY substring_demo_why_target_cannot_run "${reason}")
  set(${why} "${reason}" PARENT_SCOPE)
endfunction()
