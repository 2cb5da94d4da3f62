# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Whether the test suite is built: SUBSTRING_DEMO_TESTS_BUILT, ON or OFF,
# and where it is not, SUBSTRING_DEMO_TESTS_WHY_NOT, the reason, which
# configure says and records (cmake/Record.cmake). Also the option
# SUBSTRING_DEMO_VALGRIND, which runs the suite under valgrind.
#
# BUILD_TESTING, CTest's switch, set OFF leaves it out,
# whatever else says. Otherwise SUBSTRING_DEMO_BUILD_TESTS decides: ON
# builds it, and fails configure where it cannot be built or run; OFF leaves
# it out; AUTO (or empty) builds it where GoogleTest is found (installed, or
# as Debian's source package, cmake/GoogleTest.cmake) and this build can run
# the programs it makes (cmake/RunProbe.cmake), and only at the top level,
# so that a plain build of the program needs nothing more. AUTO is worked
# out again on every configure: what it found the first time is not taken
# for a choice.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/RunProbe.cmake)

set(SUBSTRING_DEMO_BUILD_TESTS AUTO
    CACHE STRING "Build the test suite: ON, OFF, or AUTO (where GoogleTest is found and the target's programs run)")
set_property(CACHE SUBSTRING_DEMO_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
option(SUBSTRING_DEMO_VALGRIND "Run the test suite under valgrind's memcheck, as one test" OFF)

string(TOUPPER "${SUBSTRING_DEMO_BUILD_TESTS}" substring_demo_tests_asked)
if(substring_demo_tests_asked STREQUAL "")
  set(substring_demo_tests_asked AUTO)
elseif(NOT substring_demo_tests_asked MATCHES "^(AUTO|ON|OFF|YES|NO|TRUE|FALSE|Y|N|1|0)$")
  message(FATAL_ERROR "substring-demo: SUBSTRING_DEMO_BUILD_TESTS is \"${SUBSTRING_DEMO_BUILD_TESTS}\"; "
                      "it takes ON, OFF or AUTO")
endif()
set(SUBSTRING_DEMO_TESTS_BUILT OFF)
set(SUBSTRING_DEMO_TESTS_WHY_NOT "")
set(substring_demo_tests_hint "")
if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
  set(SUBSTRING_DEMO_TESTS_WHY_NOT "BUILD_TESTING is OFF")
elseif(substring_demo_tests_asked STREQUAL "AUTO")
  if(NOT PROJECT_IS_TOP_LEVEL)
    set(SUBSTRING_DEMO_TESTS_WHY_NOT "${PROJECT_NAME} is not the top-level project")
  else()
    find_package(GTest QUIET)
    if(NOT GTest_FOUND AND NOT EXISTS "${SUBSTRING_DEMO_GOOGLETEST_SOURCE}/CMakeLists.txt")
      set(SUBSTRING_DEMO_TESTS_WHY_NOT "GoogleTest is not found")
    else()
      substring_demo_why_target_cannot_run(SUBSTRING_DEMO_TESTS_WHY_NOT)
    endif()
    set(substring_demo_tests_hint " (-DSUBSTRING_DEMO_BUILD_TESTS=ON asks for them)")
  endif()
elseif(substring_demo_tests_asked)
  substring_demo_why_target_cannot_run(substring_demo_why)
  if(substring_demo_why)
    message(FATAL_ERROR "substring-demo: the tests are asked for (SUBSTRING_DEMO_BUILD_TESTS), but cannot run: "
                        "${substring_demo_why}")
  endif()
else()
  set(SUBSTRING_DEMO_TESTS_WHY_NOT "SUBSTRING_DEMO_BUILD_TESTS is ${SUBSTRING_DEMO_BUILD_TESTS}")
endif()
if(SUBSTRING_DEMO_TESTS_WHY_NOT STREQUAL "")
  set(SUBSTRING_DEMO_TESTS_BUILT ON)
else()
  message(STATUS "substring-demo: the tests are left out, since ${SUBSTRING_DEMO_TESTS_WHY_NOT}${substring_demo_tests_hint}")
endif()
