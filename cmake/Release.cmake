# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The release as the changelog records it. Its latest entry must be for the
# project's version, so that the version is kept in project() alone and the
# changelog cannot fall behind it. Its date is the release's time stamp:
# SUBSTRING_DEMO_SOURCE_DATE_EPOCH, which dates every file in the release,
# and SUBSTRING_DEMO_RELEASE_DATE, its day, which dates the manual page,
# unless SOURCE_DATE_EPOCH is set in the environment, as reproducible builds
# set it. Either way, the same source gives the same release, with or
# without git. SUBSTRING_DEMO_MAINTAINER is the maintainer that the
# changelog's trailers and the copyright file name.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ChangelogDate.cmake)

# The maintainer: a neutral address in a domain reserved for examples, until
# the project has one of its own. The package's control file names it too
# (packaging/debian/control), which .ci/gates/package checks.
set(SUBSTRING_DEMO_MAINTAINER "substring-demo developers <substring-demo@example.org>"
    CACHE STRING "Maintainer named in the changelog and the copyright file")

# The changelog, read here, so that a new entry configures again.
set(substring_demo_changelog "${PROJECT_SOURCE_DIR}/doc/changelog.in")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${substring_demo_changelog}")
file(READ "${substring_demo_changelog}" substring_demo_changelog_text)
if(NOT substring_demo_changelog_text MATCHES "^substring-demo \\(([^)]+)\\)")
  message(FATAL_ERROR "substring-demo: ${substring_demo_changelog} does not start with an entry for substring-demo")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "substring-demo: the changelog's latest entry is for version ${CMAKE_MATCH_1}, "
                      "but the project is version ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
substring_demo_entry_epoch("${substring_demo_changelog_text}" substring_demo_changelog_epoch)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "substring-demo: SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not a count of seconds")
  endif()
  set(SUBSTRING_DEMO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(SUBSTRING_DEMO_SOURCE_DATE_EPOCH "${substring_demo_changelog_epoch}")
endif()
# A tree dated ahead of this machine's clock, as a release dated ahead of it
# is once unpacked, cannot be built: after each regeneration ninja finds the
# build files older than the sources and regenerates them again, without end
# ("manifest still dirty"). The clock that dates new files is read from a
# file written now.
set(substring_demo_clock_probe "${PROJECT_BINARY_DIR}/CMakeFiles/substring-demo-clock")
file(WRITE "${substring_demo_clock_probe}" "")
file(TIMESTAMP "${substring_demo_clock_probe}" substring_demo_now "%s" UTC)
file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" substring_demo_dated "%s" UTC)
if(substring_demo_dated GREATER substring_demo_now)
  file(TIMESTAMP "${substring_demo_clock_probe}" substring_demo_now "%Y-%m-%d %H:%M:%S UTC" UTC)
  file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" substring_demo_dated "%Y-%m-%d %H:%M:%S UTC" UTC)
  message(FATAL_ERROR "substring-demo: the source tree is dated ahead of this machine's clock: its CMakeLists.txt "
                      "is dated ${substring_demo_dated}, a file written now ${substring_demo_now}, so the build "
                      "would never be up to date. A release dates its files by its changelog's latest entry; "
                      "build it once the clock has passed that date, or set the clock right.")
endif()

# The release's date, as the manual page shows it.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C date -u -d "@${SUBSTRING_DEMO_SOURCE_DATE_EPOCH}" +%Y-%m-%d
  OUTPUT_VARIABLE SUBSTRING_DEMO_RELEASE_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "substring-demo: release time stamp ${SUBSTRING_DEMO_SOURCE_DATE_EPOCH} (${SUBSTRING_DEMO_RELEASE_DATE})")
