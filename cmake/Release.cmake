# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The release as the changelog records it. Its latest entry must be for the
# project's version, so that the version is kept in project() alone and the
# changelog cannot fall behind it. Its date is the release's time stamp:
# SUBSTRING_DEMO_SOURCE_DATE_EPOCH, which the packages use for the time of
# every file in them, unless SOURCE_DATE_EPOCH is set in the environment, as
# reproducible builds set it. Either way, the same source gives the same
# packages, with or without git.
# substring_demo_entry_epoch(TEXT OUT): the date of the latest entry of the
# changelog TEXT, its trailer " -- NAME  Fri, 18 Dec 2026 16:00:00 +0000",
# as seconds since 1970-01-01 UTC.
function(substring_demo_entry_epoch text out)
  set(date_regex
      "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])\n"
  )
  if(NOT text MATCHES "${date_regex}")
    message(FATAL_ERROR "substring-demo: the changelog's latest entry has no date in the form "
                        "\"Fri, 18 Dec 2026 16:00:00 +0000\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  if(month LESS 0)
    message(FATAL_ERROR "substring-demo: the changelog's latest date has no month called ${CMAKE_MATCH_2}")
  endif()
  # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, in a
  # year that starts in March, so that the leap day comes last.
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
  else()
    math(EXPR month "${month} - 2")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch
       "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} - (${CMAKE_MATCH_7}1) * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# configure_file makes the changelog a dependency of the configure step, so
# a new entry is read again.
set(substring_demo_changelog "${PROJECT_SOURCE_DIR}/doc/changelog.in")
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
message(STATUS "substring-demo: release time stamp ${SUBSTRING_DEMO_SOURCE_DATE_EPOCH}")
