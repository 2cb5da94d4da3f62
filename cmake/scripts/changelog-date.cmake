# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Prints the release date that configure reads from the changelog file
# CHANGELOG, as seconds since 1970-01-01 UTC, so that it can be checked
# against dpkg-parsechangelog (.ci/gates/changelog does):
#   cmake -DCHANGELOG=FILE -P cmake/scripts/changelog-date.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../ChangelogDate.cmake")
file(READ "${CHANGELOG}" text)
substring_demo_entry_epoch("${text}" epoch)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${epoch}")
