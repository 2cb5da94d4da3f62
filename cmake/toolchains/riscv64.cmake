# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Debian's riscv64 port, with g++-riscv64-linux-gnu, run under qemu-riscv64.
set(substring_demo_triplet riscv64-linux-gnu)
set(substring_demo_qemu qemu-riscv64)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
