# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# cmake -DTOOLS=PATH|PATH... -DCOMPILER=PROGRAM -DSOURCE=FILE -DMAP=FILE
#       -DNAME=NAME -DVERSION=VERSION -DZIP_NAME=ZIP -DOUTPUT=FILE
#       -P windows-toolchain.cmake:
# writes OUTPUT, the record of the toolchain that made the Windows
# release's zip ZIP: the Debian packages, with their versions as dpkg
# knows them, that hold the files that fix its bytes. Those are the
# programs TOOLS (the compiler driver, cc1plus, the assembler, the linker,
# the resource compiler and zip), the headers that COMPILER reads for the
# program's SOURCE, and the libraries and start-up files that the linker's
# map MAP shows in the program. The same versions installed, the release
# makes the same zip (BUILDING.md, "Windows"). It is written in the form of
# a Debian control file:
#
#   Name: NAME
#   Version: VERSION
#   Zip: ZIP
#   Toolchain:
#    PACKAGE (= VERSION)
#    ...
#
# with a field "Not-In-A-Package:" after it, listing the files that no
# installed package holds, where there are any.
cmake_minimum_required(VERSION 3.25)
foreach(variable TOOLS COMPILER SOURCE MAP NAME VERSION ZIP_NAME OUTPUT)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "windows-toolchain.cmake: ${variable} is not given")
  endif()
endforeach()

# The programs, as the compiler and the build found them.
string(REPLACE "|" ";" tools "${TOOLS}")
set(files "")
foreach(tool IN LISTS tools)
  if(NOT IS_ABSOLUTE "${tool}")
    find_program(found_${tool} "${tool}" NO_CACHE)
    set(tool "${found_${tool}}")
  endif()
  list(APPEND files "${tool}")
endforeach()

# The headers, as the compiler lists them (-M: a make rule, whose first word
# is the object and whose second the source itself).
execute_process(COMMAND "${COMPILER}" -M -x c++ "${SOURCE}" OUTPUT_VARIABLE rule COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" rule "${rule}")
list(REMOVE_AT rule 0 1)
list(APPEND files ${rule})

# The archives whose members the link took in, and the start-up files that
# it loaded whole; the program's own objects have relative paths.
file(STRINGS "${MAP}" lines REGEX "^(/[^ (]+\\.a\\(|LOAD /.+\\.o$)")
foreach(line IN LISTS lines)
  if(line MATCHES "^(/[^ (]+\\.a)\\(")
    list(APPEND files "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^LOAD (/.+)$")
    list(APPEND files "${CMAKE_MATCH_1}")
  endif()
endforeach()

# The packages that hold them, as dpkg knows them.
include(${CMAKE_CURRENT_LIST_DIR}/dpkg-owners.cmake)
dpkg_owners("${files}" packages unpackaged)

set(record "Name: ${NAME}\nVersion: ${VERSION}\nZip: ${ZIP_NAME}\nToolchain:\n")
if(packages)
  execute_process(COMMAND dpkg-query --show "--showformat=\${binary:Package} (= \${Version})\\n" ${packages}
                  OUTPUT_VARIABLE versions COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" versions "${versions}")
  string(REPLACE "\n" ";" versions "${versions}")
  list(SORT versions)
  list(JOIN versions "\n " versions)
  string(APPEND record " ${versions}\n")
endif()
if(unpackaged)
  list(REMOVE_DUPLICATES unpackaged)
  list(SORT unpackaged)
  list(JOIN unpackaged "\n " unpackaged)
  string(APPEND record "Not-In-A-Package:\n ${unpackaged}\n")
endif()
file(WRITE "${OUTPUT}" "${record}")
get_filename_component(name "${OUTPUT}" NAME)
message(STATUS "Made ${name}")
