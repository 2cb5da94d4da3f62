# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_entry_epoch(TEXT OUT): the date of the latest entry of the
# changelog TEXT, from that entry's trailer alone
# (" -- NAME <ADDRESS>  Fri, 18 Dec 2026 16:00:00 +0000"), as seconds since
# 1970-01-01 UTC. A trailer not of that form, or a date that does not exist
# or whose weekday is not its own, fails configure and names the line. GNU
# date reads the date, as dpkg-parsechangelog would, in the C locale, whose
# weekday names are the changelog's.
include_guard(GLOBAL)

function(substring_demo_entry_epoch text out)
  # The latest entry is its heading and the lines after it that are empty or
  # indented, up to the next heading; its trailer is the one line in it that
  # starts with " -- ".
  string(REGEX MATCH "^[^\n]*\n(([ \t][^\n]*)?\n)*" entry "${text}")
  string(REGEX MATCH "\n -- [^\n]*" trailer "${entry}")
  string(SUBSTRING "${trailer}" 1 -1 trailer)
  if(trailer STREQUAL "")
    message(FATAL_ERROR "substring-demo: the changelog's latest entry has no trailer line (\" -- NAME  DATE\")")
  endif()
  set(date_regex "^ -- [^ ].*[^ ]  (([A-Z][a-z][a-z]), [0-9]?[0-9] [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] "
                 "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] ([-+])([0-9][0-9])([0-9][0-9]))$")
  string(JOIN "" date_regex ${date_regex})
  if(NOT trailer MATCHES "${date_regex}")
    # Lines that start with a space are shown as they are, the two spaces
    # before the date included.
    message(FATAL_ERROR "substring-demo: the changelog's latest trailer is\n${trailer}\n"
                        "where it must be of this form, with two spaces before the date:\n"
                        " -- NAME  Fri, 18 Dec 2026 16:00:00 +0000")
  endif()
  set(date "${CMAKE_MATCH_1}")
  set(weekday "${CMAKE_MATCH_2}")
  set(offset_sign "${CMAKE_MATCH_3}")
  set(offset_hours "${CMAKE_MATCH_4}")
  set(offset_minutes "${CMAKE_MATCH_5}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C date -u -d "${date}" +%s
    OUTPUT_VARIABLE epoch
    ERROR_VARIABLE error
    RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "substring-demo: the changelog's latest date does not exist (${error}):\n${trailer}")
  endif()
  # GNU date passes over the weekday, so it is checked here: it is the
  # weekday of the date in the date's own time zone.
  math(EXPR local_epoch "${epoch} + (${offset_sign}1) * (${offset_hours} * 3600 + ${offset_minutes} * 60)")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C date -u -d "@${local_epoch}" +%a
    OUTPUT_VARIABLE actual_weekday
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT weekday STREQUAL actual_weekday)
    message(FATAL_ERROR "substring-demo: the changelog's latest date is a ${actual_weekday}, not a ${weekday}:\n${trailer}")
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
