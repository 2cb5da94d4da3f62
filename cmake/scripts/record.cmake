# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# cmake -DRECORD=FILE -DKEY=KEY -P cmake/scripts/record.cmake: prints what
# configure recorded under KEY in FILE, a build tree's record
# (BUILD/substring-demo-record.cmake, whose keys cmake/Record.cmake lists),
# as it is (a list's items separated by ";") and a newline. Without KEY, it
# prints every key and its value, "KEY=VALUE", one a line. A record that is
# not there, or a KEY that it does not hold, fails.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED RECORD)
  message(FATAL_ERROR "usage: cmake -DRECORD=FILE [-DKEY=KEY] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "record.cmake: there is no record ${RECORD}; configure writes it")
endif()
include("${RECORD}")
if(NOT DEFINED KEY)
  foreach(key IN LISTS RECORDED)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${key}=${${key}}")
  endforeach()
elseif(KEY IN_LIST RECORDED)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${${KEY}}")
else()
  list(JOIN RECORDED " " keys)
  message(FATAL_ERROR "record.cmake: ${RECORD} records no ${KEY}; it records ${keys}")
endif()
