# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# A build for another of Debian's architectures with Debian's own cross
# compiler, for the GNU triplet substring_demo_triplet, whose libraries and
# headers live under /usr/TRIPLET. Where substring_demo_qemu names a
# qemu-user emulator, the build runs the target's programs (its checks and
# its tests) through it, with the target's libraries as its root; where it
# does not, they run here directly, as i686 programs do on an x86_64 kernel.
# Each architecture's file sets those two and CMAKE_SYSTEM_PROCESSOR, then
# includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${substring_demo_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${substring_demo_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${substring_demo_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(substring_demo_qemu)
  find_program(SUBSTRING_DEMO_QEMU ${substring_demo_qemu})
  if(NOT SUBSTRING_DEMO_QEMU)
    message(FATAL_ERROR "substring-demo: this build runs its programs under ${substring_demo_qemu} "
                        "(Debian package qemu-user)")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${SUBSTRING_DEMO_QEMU};-L;/usr/${substring_demo_triplet}")
endif()
