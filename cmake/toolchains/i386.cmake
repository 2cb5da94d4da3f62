# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Debian's i386 port, with g++-i686-linux-gnu, its programs run directly.
set(substring_demo_triplet i686-linux-gnu)
# No emulator: qemu-i386 (7.2) hangs on fork, and an x86_64 kernel runs
# i686 programs as they are.
set(substring_demo_qemu "")
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
