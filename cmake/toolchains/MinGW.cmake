# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# A build for 64-bit Windows (x86_64) with Debian's MinGW-w64 cross compiler,
# its programs (its checks and its tests) run here under Wine.
#
# The compiler is the one of the posix thread model
# (x86_64-w64-mingw32-g++-posix), whose C++ runtime has std::mutex and
# std::condition_variable, which GoogleTest needs for the suite and which
# the win32 model's runtime lacks before GCC 13. Its runtime calls
# winpthreads, which the static link puts into the program (COPYRIGHT.txt
# names it), so that the program imports no libwinpthread-1.dll.
#
# Wine runs each program from a prefix in the build tree (wine/), which
# cmake/toolchains/wine-run.sh makes on first use; never from the user's
# home.
#
# What it hands the project beside CMake's own variables is
# SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS and Wine's
# SUBSTRING_DEMO_TOOLCHAIN_WINE_RUN, _WINE_PREFIX and _WINESERVER, as
# cmake/Toolchain.cmake lists them; the root that CMake's find_* commands
# search is cmake/toolchains/FindRoot.cmake's.
#
# Its messages start with a space, which keeps CMake from wrapping them:
# each is one line.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(substring_demo_triplet x86_64-w64-mingw32)

find_program(SUBSTRING_DEMO_MINGW_CXX ${substring_demo_triplet}-g++-posix)
find_program(SUBSTRING_DEMO_MINGW_CC ${substring_demo_triplet}-gcc-posix)
if(NOT SUBSTRING_DEMO_MINGW_CXX OR NOT SUBSTRING_DEMO_MINGW_CC)
  message(FATAL_ERROR " substring-demo: Windows is built with ${substring_demo_triplet}-g++-posix, "
                      "which is not installed (Debian package g++-mingw-w64-x86-64-posix)")
endif()
set(CMAKE_C_COMPILER ${SUBSTRING_DEMO_MINGW_CC})
set(CMAKE_CXX_COMPILER ${SUBSTRING_DEMO_MINGW_CXX})
# The resource compiler, which compiles the program's version resource
# (cmake/WindowsResource.cmake), is binutils' windres, as the linker is.
find_program(SUBSTRING_DEMO_MINGW_RC ${substring_demo_triplet}-windres)
if(NOT SUBSTRING_DEMO_MINGW_RC)
  message(FATAL_ERROR " substring-demo: Windows resources are compiled with ${substring_demo_triplet}-windres, "
                      "which is not installed (Debian package binutils-mingw-w64-x86-64)")
endif()
set(CMAKE_RC_COMPILER ${SUBSTRING_DEMO_MINGW_RC})

include(${CMAKE_CURRENT_LIST_DIR}/FindRoot.cmake)
substring_demo_find_root(/usr/${substring_demo_triplet})

# The test programs are linked wholly static, whatever the program is, as
# Wine has none of the toolchain's DLLs (libstdc++, libgcc) to load.
set(SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS -static)

# The configure checks read this file again in projects of their own, which
# run no program: only the top-level project names the emulator, whose
# prefix lies in its build tree.
get_property(substring_demo_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT substring_demo_in_try_compile)
  # Debian 12 installs Wine's 64-bit loader as /usr/lib/wine/wine64 (the
  # `wine` command is another package); Debian 13's wine64 puts `wine` on
  # PATH too.
  find_program(SUBSTRING_DEMO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(SUBSTRING_DEMO_WINE NAMES wine64 wine)
  get_filename_component(substring_demo_wine_dir "${SUBSTRING_DEMO_WINE}" DIRECTORY)
  find_program(SUBSTRING_DEMO_WINESERVER NAMES wineserver64 wineserver HINTS "${substring_demo_wine_dir}"
                                                                      PATHS /usr/lib/wine)
  if(NOT SUBSTRING_DEMO_WINE OR NOT SUBSTRING_DEMO_WINESERVER)
    message(FATAL_ERROR " substring-demo: Windows programs run here under Wine, which is not installed "
                        "(Debian package wine64)")
  endif()
  # wine-run.sh runs Wine with the prefix, whatever runs it: as the
  # emulator, or (with --env) the suite's first and last tests and the
  # windows gate, which run Wine's own tools. The emulator is cached, so
  # that whatever runs the build's programs later (the windows gate) runs
  # them as the build did.
  cmake_path(SET SUBSTRING_DEMO_TOOLCHAIN_WINE_RUN NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
  set(SUBSTRING_DEMO_TOOLCHAIN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine")
  set(SUBSTRING_DEMO_TOOLCHAIN_WINESERVER "${SUBSTRING_DEMO_WINESERVER}")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${SUBSTRING_DEMO_TOOLCHAIN_WINE_RUN};${SUBSTRING_DEMO_WINE};${SUBSTRING_DEMO_TOOLCHAIN_WINE_PREFIX}"
      CACHE STRING "How this machine runs the target's programs" FORCE)
endif()
