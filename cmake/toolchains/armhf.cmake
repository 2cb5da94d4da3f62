# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Debian's armhf port, with g++-arm-linux-gnueabihf, run under qemu-arm.
set(substring_demo_triplet arm-linux-gnueabihf)
set(substring_demo_qemu qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
