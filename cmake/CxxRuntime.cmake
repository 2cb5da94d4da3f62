# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The C++ runtime that the program is built with, as its headers say:
# SUBSTRING_DEMO_CXX_RUNTIME is libc++ (LLVM's, whose headers define
# _LIBCPP_VERSION), libstdc++ (GCC's, __GLIBCXX__) or unknown, for the
# copyright file (cmake/Copyright.cmake) and the record (cmake/Record.cmake).
include_guard(GLOBAL)
set(substring_demo_runtime_probe "${PROJECT_BINARY_DIR}/CMakeFiles/substring-demo-runtime.cpp")
file(WRITE "${substring_demo_runtime_probe}" "#include <cstddef>\n")
separate_arguments(substring_demo_cxx_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
execute_process(
  COMMAND "${CMAKE_CXX_COMPILER}" ${substring_demo_cxx_flags} -std=c++17 -E -dM "${substring_demo_runtime_probe}"
  OUTPUT_VARIABLE substring_demo_macros
  ERROR_QUIET)
set(SUBSTRING_DEMO_CXX_RUNTIME unknown)
if(substring_demo_macros MATCHES "#define _LIBCPP_VERSION ")
  set(SUBSTRING_DEMO_CXX_RUNTIME libc++)
elseif(substring_demo_macros MATCHES "#define __GLIBCXX__ ")
  set(SUBSTRING_DEMO_CXX_RUNTIME libstdc++)
endif()
message(STATUS "substring-demo: C++ runtime ${SUBSTRING_DEMO_CXX_RUNTIME}")
