# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Debian's s390x port, with g++-s390x-linux-gnu, run under qemu-s390x.
set(substring_demo_triplet s390x-linux-gnu)
set(substring_demo_qemu qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
