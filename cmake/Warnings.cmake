# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Compiler warnings for the project's own targets. Whether they are errors is
# the CMAKE_COMPILE_WARNING_AS_ERROR setting, which every preset that builds
# the tests sets.
# They are GCC's and Clang's, the compilers that every supported build uses
# (MinGW-w64's is GCC).
include_guard(GLOBAL)
add_library(substring_demo_warnings INTERFACE)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(
    substring_demo_warnings
    INTERFACE -Wall
              -Wextra
              -Wpedantic
              -Wshadow
              -Wconversion
              -Wsign-conversion
              -Wold-style-cast
              -Wnon-virtual-dtor
              -Woverloaded-virtual
              -Wcast-align
              -Wnull-dereference
              -Wdouble-promotion
              -Wformat=2
              -Wimplicit-fallthrough)
endif()
