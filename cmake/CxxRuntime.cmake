# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The C++ runtime that the program is built with, as its headers say:
# SUBSTRING_DEMO_CXX_RUNTIME is libc++ (LLVM's, whose headers define
# _LIBCPP_VERSION), libstdc++ (GCC's, __GLIBCXX__) or unknown, and
# SUBSTRING_DEMO_LIBCXX_MAJOR libc++'s major version.
set(substring_demo_runtime_probe "${PROJECT_BINARY_DIR}/CMakeFiles/substring-demo-runtime.cpp")
file(WRITE "${substring_demo_runtime_probe}" "#include <cstddef>\n")
separate_arguments(substring_demo_cxx_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
execute_process(
  COMMAND "${CMAKE_CXX_COMPILER}" ${substring_demo_cxx_flags} -std=c++17 -E -dM "${substring_demo_runtime_probe}"
  OUTPUT_VARIABLE substring_demo_macros
  ERROR_QUIET)
set(SUBSTRING_DEMO_CXX_RUNTIME unknown)
set(SUBSTRING_DEMO_LIBCXX_MAJOR "")
if(substring_demo_macros MATCHES "#define _LIBCPP_VERSION ([0-9]+)")
  set(SUBSTRING_DEMO_CXX_RUNTIME libc++)
  # 14000 for libc++ 14, 160000 for 16 and later.
  if(CMAKE_MATCH_1 GREATER_EQUAL 100000)
    math(EXPR SUBSTRING_DEMO_LIBCXX_MAJOR "${CMAKE_MATCH_1} / 10000")
  else()
    math(EXPR SUBSTRING_DEMO_LIBCXX_MAJOR "${CMAKE_MATCH_1} / 1000")
  endif()
elseif(substring_demo_macros MATCHES "#define __GLIBCXX__ ")
  set(SUBSTRING_DEMO_CXX_RUNTIME libstdc++)
endif()
message(STATUS "substring-demo: C++ runtime ${SUBSTRING_DEMO_CXX_RUNTIME}")
