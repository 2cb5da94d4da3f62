# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Read by cpack for every package it makes. CPack dates every file in a
# package by SOURCE_DATE_EPOCH; where the environment does not set it, it is
# the release's time stamp, the date of the changelog's latest entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SUBSTRING_DEMO_SOURCE_DATE_EPOCH}")
endif()
