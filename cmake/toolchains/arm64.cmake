# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Debian's arm64 port, with g++-aarch64-linux-gnu, run under qemu-aarch64.
set(substring_demo_triplet aarch64-linux-gnu)
set(substring_demo_qemu qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
