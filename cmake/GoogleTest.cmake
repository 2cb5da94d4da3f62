# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# GoogleTest for the test suite, as the target that
# substring_demo_googletest(VARIABLE) names in VARIABLE: the installed
# GTest::gtest_main where a test program links with it, else one built here from
# Debian's googletest source package, which SUBSTRING_DEMO_GOOGLETEST_SOURCE
# names. A build for another architecture finds none for its target, and a
# build with another C++ runtime (libc++) finds one built for libstdc++, so
# both build their own; nothing is downloaded.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

set(SUBSTRING_DEMO_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's source, built for the tests where no installed GoogleTest links")

function(substring_demo_googletest target)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_LIBRARIES GTest::gtest_main)
    check_cxx_source_compiles(
      [[
        #include <gtest/gtest.h>
        TEST(Probe, Links) { EXPECT_EQ(1, 1); }
      ]]
      SUBSTRING_DEMO_INSTALLED_GTEST_LINKS)
    if(SUBSTRING_DEMO_INSTALLED_GTEST_LINKS)
      set(${target} GTest::gtest_main PARENT_SCOPE)
      return()
    endif()
  endif()

  if(NOT EXISTS "${SUBSTRING_DEMO_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "substring-demo: the tests need GoogleTest for this toolchain: none is installed that links, "
                        "and there is no source in ${SUBSTRING_DEMO_GOOGLETEST_SOURCE} (Debian package googletest)")
  endif()
  message(STATUS "substring-demo: building GoogleTest from ${SUBSTRING_DEMO_GOOGLETEST_SOURCE}")
  # GoogleTest's options, set here for this build alone: no install rules
  # of its own in this project's, and no GoogleMock.
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK OFF)
  add_subdirectory("${SUBSTRING_DEMO_GOOGLETEST_SOURCE}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  # Its code is not this project's, so its warnings are not errors here.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  set(${target} gtest_main PARENT_SCOPE)
endfunction()
