# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Whether the test suite is built, in substring_demo_build_tests.
#
# BUILD_TESTING, CTest's switch, set OFF leaves it out,
# whatever else says. Otherwise SUBSTRING_DEMO_BUILD_TESTS decides: ON
# builds it, and fails configure where it cannot be built or run; OFF leaves
# it out; AUTO (or empty) builds it where GoogleTest is found (installed, or
# as Debian's source package) and this build can run the programs it makes,
# and only at the top level, so that a plain build of the program needs
# nothing more. AUTO is worked out again on every configure: what it found
# the first time is not taken for a choice.
include(${CMAKE_CURRENT_LIST_DIR}/RunProbe.cmake)

set(SUBSTRING_DEMO_BUILD_TESTS AUTO
    CACHE STRING "Build the test suite: ON, OFF, or AUTO (where GoogleTest is found and the target's programs run)")
set_property(CACHE SUBSTRING_DEMO_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
set(SUBSTRING_DEMO_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's source, built for the tests where no installed GoogleTest links")

# substring_demo_why_tests_cannot_run(WHY): empty where this build can run the
# programs it makes: natively, or in a cross build where a probe built for
# the target runs here, through CMAKE_CROSSCOMPILING_EMULATOR or directly (as
# i686 programs do on an x86_64 kernel); else the reason.
function(substring_demo_why_tests_cannot_run why)
  set(${why} "" PARENT_SCOPE)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(probe "${PROJECT_BINARY_DIR}/CMakeFiles/substring-demo-run-probe")
  file(REMOVE "${probe}")
  # Linked as the test programs are, with the port's own link options.
  set(link_options "")
  if(DEFINED SUBSTRING_DEMO_TEST_LINK_OPTIONS)
    set(link_options ${SUBSTRING_DEMO_TEST_LINK_OPTIONS})
  endif()
  try_compile(
    linked SOURCE_FROM_CONTENT probe.cpp "#include <iostream>\nint main() { std::cout << \"probe\\n\"; }\n"
    NO_CACHE
    LINK_OPTIONS ${link_options}
    COPY_FILE "${probe}")
  if(linked)
    substring_demo_run_probe("${probe}" complaint)
    if(NOT complaint)
      return()
    endif()
  else()
    set(complaint "it does not link")
  endif()
  if(DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(${why} "a program built for ${CMAKE_SYSTEM_PROCESSOR} does not run under ${CMAKE_CROSSCOMPILING_EMULATOR} (${complaint})"
        PARENT_SCOPE)
  else()
    set(${why}
        "a program built for ${CMAKE_SYSTEM_PROCESSOR} does not run here (${complaint}), and no emulator is named by CMAKE_CROSSCOMPILING_EMULATOR"
        PARENT_SCOPE)
  endif()
endfunction()

string(TOUPPER "${SUBSTRING_DEMO_BUILD_TESTS}" substring_demo_tests_asked)
if(substring_demo_tests_asked STREQUAL "")
  set(substring_demo_tests_asked AUTO)
elseif(NOT substring_demo_tests_asked MATCHES "^(AUTO|ON|OFF|YES|NO|TRUE|FALSE|Y|N|1|0)$")
  message(FATAL_ERROR "substring-demo: SUBSTRING_DEMO_BUILD_TESTS is \"${SUBSTRING_DEMO_BUILD_TESTS}\"; "
                      "it takes ON, OFF or AUTO")
endif()
set(substring_demo_build_tests OFF)
if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
  message(STATUS "substring-demo: BUILD_TESTING is OFF, so the tests are left out")
elseif(substring_demo_tests_asked STREQUAL "AUTO")
  if(PROJECT_IS_TOP_LEVEL)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND AND NOT EXISTS "${SUBSTRING_DEMO_GOOGLETEST_SOURCE}/CMakeLists.txt")
      set(substring_demo_why "GoogleTest is not found")
    else()
      substring_demo_why_tests_cannot_run(substring_demo_why)
    endif()
    if(substring_demo_why)
      message(STATUS "substring-demo: the tests are left out, since ${substring_demo_why} "
                     "(-DSUBSTRING_DEMO_BUILD_TESTS=ON asks for them)")
    else()
      set(substring_demo_build_tests ON)
    endif()
  endif()
elseif(substring_demo_tests_asked)
  substring_demo_why_tests_cannot_run(substring_demo_why)
  if(substring_demo_why)
    message(FATAL_ERROR "substring-demo: the tests are asked for (SUBSTRING_DEMO_BUILD_TESTS), but cannot run: "
                        "${substring_demo_why}")
  endif()
  set(substring_demo_build_tests ON)
endif()
