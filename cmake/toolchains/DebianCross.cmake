# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# A build for one of the ports of cmake/ports.txt, the row of the Debian
# architecture SUBSTRING_DEMO_ARCH (which each port's preset sets), with
# Debian's own cross compiler for the row's triplet, whose libraries and
# headers live under /usr/TRIPLET.
#
# Where the row names an emulator, the build runs the target's programs (its
# checks and its tests) through it, with the target's libraries as its root.
# Where it does not, they run here directly, and the test programs are linked
# against the cross toolchain's own loader and libraries, which its libc.so
# names (SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS), so that this machine
# needs nothing of the target's beyond the cross compiler; the program itself
# keeps the target's loader. What a toolchain file hands the project, and
# nothing more, is listed in cmake/Toolchain.cmake; the root that CMake's
# find_* commands search is cmake/toolchains/FindRoot.cmake's.
#
# Either way the target's programs load the cross toolchain's libraries
# before any others: the loader would otherwise take the C library of the
# machine's multiarch packages for the target (libc6:ARCH) where they are
# installed, another version than the cross loader's, and under qemu-user a
# dynamic arm64 program's forked child then hangs.
#
# Its messages start with a space, which keeps CMake from wrapping them:
# each is one line. Where it cannot go on (an unknown port, a missing cross
# compiler or emulator), its one error is the last thing configure says.
cmake_path(SET substring_demo_ports NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../ports.txt")
# The configure checks read this file again, in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SUBSTRING_DEMO_ARCH)

# substring_demo_cross_stop(MESSAGE...): ends configure with the MESSAGE
# strings, joined. A fatal
# error here, in the toolchain file, leaves CMake without a compiler and a
# build program, which it would then report as two more errors, the second
# false ("unable to find a build program corresponding to Ninja"); stand-ins
# that are never run, set for this configure only and not cached, keep it
# quiet.
macro(substring_demo_cross_stop)
  string(CONCAT substring_demo_message ${ARGV})
  foreach(substring_demo_tool CMAKE_MAKE_PROGRAM CMAKE_C_COMPILER CMAKE_CXX_COMPILER)
    if(NOT ${substring_demo_tool})
      set(${substring_demo_tool} true)
    endif()
  endforeach()
  message(FATAL_ERROR " substring-demo: ${substring_demo_message}")
endmacro()

file(STRINGS "${substring_demo_ports}" substring_demo_rows REGEX "^[^#]")
set(substring_demo_known "")
foreach(substring_demo_row IN LISTS substring_demo_rows)
  if(substring_demo_row MATCHES "^([^ ]+) +([^ ]+) +([^ ]+) +([^ ]+)")
    list(APPEND substring_demo_known ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_1 STREQUAL "${SUBSTRING_DEMO_ARCH}")
      set(substring_demo_triplet ${CMAKE_MATCH_2})
      set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_3})
      set(substring_demo_emulator ${CMAKE_MATCH_4})
    endif()
  endif()
endforeach()
if(NOT DEFINED substring_demo_triplet)
  list(JOIN substring_demo_known " " substring_demo_known)
  substring_demo_cross_stop("SUBSTRING_DEMO_ARCH is \"${SUBSTRING_DEMO_ARCH}\", not one of the architectures of "
                            "${substring_demo_ports}: ${substring_demo_known}")
endif()

set(CMAKE_SYSTEM_NAME Linux)
find_program(SUBSTRING_DEMO_CROSS_CXX ${substring_demo_triplet}-g++)
find_program(SUBSTRING_DEMO_CROSS_CC ${substring_demo_triplet}-gcc)
if(NOT SUBSTRING_DEMO_CROSS_CXX OR NOT SUBSTRING_DEMO_CROSS_CC)
  substring_demo_cross_stop("${SUBSTRING_DEMO_ARCH} is built with ${substring_demo_triplet}-g++, which is not installed "
                            "(Debian package g++-${substring_demo_triplet})")
endif()
set(CMAKE_C_COMPILER ${SUBSTRING_DEMO_CROSS_CC})
set(CMAKE_CXX_COMPILER ${SUBSTRING_DEMO_CROSS_CXX})

include(${CMAKE_CURRENT_LIST_DIR}/FindRoot.cmake)
substring_demo_find_root(/usr/${substring_demo_triplet})

if(NOT substring_demo_emulator STREQUAL "-")
  find_program(SUBSTRING_DEMO_QEMU ${substring_demo_emulator})
  if(NOT SUBSTRING_DEMO_QEMU)
    substring_demo_cross_stop("${SUBSTRING_DEMO_ARCH}'s programs run under ${substring_demo_emulator}, which is not "
                              "installed (Debian package qemu-user)")
  endif()
  # Cached, so that whatever runs the build's programs later (the cross
  # gate) runs them as the build did.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${SUBSTRING_DEMO_QEMU};-L;/usr/${substring_demo_triplet};-E;LD_LIBRARY_PATH=/usr/${substring_demo_triplet}/lib"
      CACHE STRING "How this machine runs the target's programs" FORCE)
else()
  # The C library's linker script names its shared library and its loader,
  # each where the cross toolchain installed it.
  file(STRINGS /usr/${substring_demo_triplet}/lib/libc.so substring_demo_libc REGEX "AS_NEEDED")
  if(NOT substring_demo_libc MATCHES "GROUP \\( ([^ ]+)/[^ /]+ .*AS_NEEDED \\( ([^ ]+) \\)")
    substring_demo_cross_stop("no loader named in /usr/${substring_demo_triplet}/lib/libc.so")
  endif()
  # An RPATH, unlike a RUNPATH, also serves the libraries' own dependencies.
  set(SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS "LINKER:--dynamic-linker=${CMAKE_MATCH_2}" "LINKER:--disable-new-dtags"
                                                 "LINKER:-rpath,${CMAKE_MATCH_1}")
endif()
