# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# What a toolchain file of cmake/toolchains/ hands the project: besides
# CMake's own variables (the system and processor, the compilers, the find
# root, CMAKE_CROSSCOMPILING_EMULATOR), these, and nothing else that the
# project reads. Each is defined here, empty where the toolchain file sets
# none (a native build sets none of them):
#
# - SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS: the link options of the test
#   programs and of the probe that tells whether the target's programs run
#   here (cmake/RunProbe.cmake): a port without an emulator links them
#   against its cross toolchain's own loader and libraries, and a Windows
#   build wholly static (each toolchain file says why);
# - SUBSTRING_DEMO_TOOLCHAIN_WINE_RUN, SUBSTRING_DEMO_TOOLCHAIN_WINE_PREFIX
#   and SUBSTRING_DEMO_TOOLCHAIN_WINESERVER: for a Windows build,
#   cmake/toolchains/wine-run.sh, the Wine prefix it runs Wine with, and
#   Wine's server, which the Windows suite's first test starts and its last
#   stops.
include_guard(GLOBAL)

foreach(substring_demo_name TEST_LINK_OPTIONS WINE_RUN WINE_PREFIX WINESERVER)
  if(NOT DEFINED SUBSTRING_DEMO_TOOLCHAIN_${substring_demo_name})
    set(SUBSTRING_DEMO_TOOLCHAIN_${substring_demo_name} "")
  endif()
endforeach()
