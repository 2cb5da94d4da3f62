# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Debian's ppc64el port, with g++-powerpc64le-linux-gnu, run under qemu-ppc64le.
set(substring_demo_triplet powerpc64le-linux-gnu)
set(substring_demo_qemu qemu-ppc64le)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
