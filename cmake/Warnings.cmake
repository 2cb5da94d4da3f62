# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Compiler warnings for the project's own targets. Whether they are errors is
# the CMAKE_COMPILE_WARNING_AS_ERROR setting, which the dev and CI presets set.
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
elseif(MSVC)
  target_compile_options(substring_demo_warnings INTERFACE /W4 /permissive-)
endif()
