# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_find_root(ROOT), for both toolchain files: CMake's find_*
# commands look for the target's libraries, headers and packages under ROOT
# alone (/usr/TRIPLET, where Debian's cross toolchains and MinGW-w64 put
# them), and for programs on this machine alone, since those run here.
include_guard(GLOBAL)

function(substring_demo_find_root root)
  set(CMAKE_FIND_ROOT_PATH "${root}" PARENT_SCOPE)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER PARENT_SCOPE)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY PARENT_SCOPE)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY PARENT_SCOPE)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY PARENT_SCOPE)
endfunction()
