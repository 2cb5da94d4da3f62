# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The Built-Using of the static package, as a substitution variable that
# debian/rules runs this for before dh_gencontrol:
#   cmake -DMAP=MAP -DSUBSTVARS=debian/PACKAGE.substvars -P cmake/scripts/built-using.cmake
# MAP is the linker's map of the program, which debian/rules has the static
# link write (SUBSTRING_DEMO_LINK_MAP).
# A static program holds code of the C library and the C++ runtime, so the
# package names the source packages and versions that the files the link
# took in came from, as dpkg knows their owners; it appends
# "substring-demo:Built-Using=..." to SUBSTVARS, with nothing after the "="
# where there is no map.
cmake_minimum_required(VERSION 3.25)
find_program(DPKG_QUERY dpkg-query REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/dpkg-owners.cmake)

# Configure asks for the map where it links the program statically only (a
# port whose C library has no static PIE start-up links dynamically under the
# static profile too).
if(NOT EXISTS "${MAP}")
  message(STATUS "no linker's map at ${MAP}: the program is linked dynamically, and its package has no Built-Using")
  file(APPEND "${SUBSTVARS}" "substring-demo:Built-Using=\n")
  return()
endif()
# The files that went into the program, as the map lists them, but the
# build's own objects, which it names by relative paths.
file(STRINGS "${MAP}" loads REGEX "^LOAD /")
list(TRANSFORM loads REPLACE "^LOAD " "" OUTPUT_VARIABLE linked)
if(NOT linked)
  message(FATAL_ERROR "the linker's map ${MAP} names no library, so the release cannot tell what went into the program")
endif()
dpkg_owners("${linked}" libraries unowned)
execute_process(COMMAND "${DPKG_QUERY}" --show "--showformat=\${source:Package} (= \${source:Version})\n" ${libraries}
                OUTPUT_VARIABLE built_using COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" built_using "${built_using}")
list(REMOVE_DUPLICATES built_using)
list(SORT built_using)
list(JOIN built_using ", " built_using)
if(NOT built_using)
  message(FATAL_ERROR "dpkg knows no package of the static program's libraries: ${linked}")
endif()
file(APPEND "${SUBSTVARS}" "substring-demo:Built-Using=${built_using}\n")
message(STATUS "Built-Using: ${built_using}")
