# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# cmake -DMAP=FILE -DTEMPLATE=FILE -DNOTICES=DIR -DCOPYRIGHT_NOTICE=LINE
#       -DOUTPUT=FILE -P windows-copyright.cmake:
# writes a Windows build's COPYRIGHT.txt from TEMPLATE, with CRLF line ends:
# the project's copyright notice LINE, then each library whose code the
# linker's map MAP shows in the program, with its licence, then the notices
# and licence texts that those libraries' licences ask a copy of the
# program to carry, each once, whole, from the files of DIR
# (doc/windows-licences). A library of the map that the table below does
# not know fails it, so that COPYRIGHT.txt never leaves one out.
cmake_minimum_required(VERSION 3.25)
foreach(variable MAP TEMPLATE NOTICES COPYRIGHT_NOTICE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "windows-copyright.cmake: ${variable} is not given")
  endif()
endforeach()

# What the link took in, one entry for each archive member ("libmingwex.a(
# lib64_libmingwex_a-gdtoa.o)", from the map's list of the members it
# included) and each start-up file it loaded whole ("crt2.o"); the
# program's own objects have relative paths.
file(STRINGS "${MAP}" lines REGEX "^(/[^ (]+\\.a\\([^)]+\\)|LOAD /.+\\.o$)")
set(taken "")
foreach(line IN LISTS lines)
  if(line MATCHES "^/[^ (]*/([^/ (]+\\.a\\([^)]+\\))")
    list(APPEND taken "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^LOAD /.*/([^/]+\\.o)$")
    list(APPEND taken "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES taken)

# Each part of the program's code that is another's, by key: the pattern
# that an entry of it matches, the paragraph naming it, and its notices
# (files of NOTICES), in the order they are given.
set(parts mingw gdtoa pformat winpthreads stdcxx gcc ssp)

# The runtime's own libraries, its start-up file and the import libraries of
# the system DLLs the program calls (the windows gate checks which).
set(mingw_pattern "^(lib(mingw32|mingwex|msvcrt|moldname|kernel32|advapi32)\\.a\\(|crt2\\.o$)")
set(mingw_text
    "- the mingw-w64 runtime (its start-up code and C runtime libraries), under\n  the Zope Public License, version 2.1, but for its files in the public\n  domain, each of which says: \"This file has no copyright assigned and is\n  placed in the Public Domain.\";\n")
set(mingw_notices COPYING.mingw-w64)

# gdtoa's files, which the runtime's conversions between numbers and text
# are, and its formatted output, which carries gdtoa's code.
set(gdtoa_pattern
    "^libmingwex\\.a\\([^)]*-(dmisc|dtoa|g__fmt|g_dfmt|g_ffmt|g_xfmt|gdtoa|gethex|gmisc|hd_init|hexnan|misc|qnan|smisc|strtodg|strtodnrp|strtof|strtopx|sum|ulp|mingw_pformatw?)\\.o\\)$"
)
set(gdtoa_text
    "- gdtoa, David M. Gay's conversions between floating-point numbers and\n  text, in the mingw-w64 runtime, under the permission notices of Lucent\n  Technologies and of David M. Gay;\n")
set(gdtoa_notices COPYING.gdtoa)

# Keith Marshall's files: the formatted output and the functions built on
# it, each in a narrow and a wide form.
set(pformat_pattern
    "^libmingwex\\.a\\([^)]*-(basename|dirname|mingw_(pformat|fprintf|printf|snprintf|sprintf|vfprintf|vprintf|vsnprintf|vsprintf)w?)\\.o\\)$"
)
set(pformat_text
    "- the mingw-w64 runtime's formatted output (mingw_pformat), by Keith\n  Marshall, free of any restriction of copyright, and gdtoa's formatting\n  of floating-point numbers in it;\n")
set(pformat_notices COPYING.mingw_pformat COPYING.gdtoa)

set(winpthreads_pattern "^lib(win)?pthread\\.a\\(")
set(winpthreads_text
    "- winpthreads, mingw-w64's POSIX threads library, under the MIT licence,\n  and its header pthread.h under the BSD 3-clause licence;\n")
set(winpthreads_notices COPYING.winpthreads)

set(gcc_runtime_notices COPYING.gcc COPYING.GCC-exception-3.1 COPYING.GPL-3)
set(stdcxx_pattern "^libstdc\\+\\+\\.a\\(")
set(stdcxx_text
    "- GCC's C++ runtime library, libstdc++, under the GNU General Public\n  License, version 3 or later, with the GCC Runtime Library Exception,\n  version 3.1;\n")
set(stdcxx_notices ${gcc_runtime_notices})
set(gcc_pattern "^(libgcc(_eh)?\\.a\\(|crt(begin|end)\\.o$)")
set(gcc_text
    "- GCC's runtime library, libgcc, under the GNU General Public License,\n  version 3 or later, with the GCC Runtime Library Exception, version 3.1;\n")
set(gcc_notices ${gcc_runtime_notices})
set(ssp_pattern "^libssp(_nonshared)?\\.a\\(")
set(ssp_text
    "- GCC's stack protector library, libssp, under the GNU General Public\n  License, version 3 or later, with the GCC Runtime Library Exception,\n  version 3.1;\n")
set(ssp_notices ${gcc_runtime_notices})

# Each entry is of a part that the table knows, and each part is named in
# the table's order.
set(found "")
foreach(entry IN LISTS taken)
  set(known FALSE)
  foreach(part IN LISTS parts)
    if(entry MATCHES "${${part}_pattern}")
      list(APPEND found ${part})
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    message(FATAL_ERROR "windows-copyright.cmake: the link took in ${entry}, which COPYRIGHT.txt does not name; "
                        "add the library it is part of, with its notices, to ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
set(libraries "")
set(notices "")
foreach(part IN LISTS parts)
  if(part IN_LIST found)
    string(APPEND libraries "${${part}_text}")
    list(APPEND notices ${${part}_notices})
  endif()
endforeach()

if(libraries STREQUAL "")
  set(libraries "The program holds the code of no other library.\n")
else()
  string(REGEX REPLACE ";\n$" ".\n" libraries "${libraries}")
  string(PREPEND libraries
         "The program holds parts of these libraries, which the link took in, each\nunder its own licence:\n\n")
  string(APPEND libraries
         "\nTheir notices and licence texts follow, as their licences ask of a copy\nof the program.\n")
  list(REMOVE_DUPLICATES notices)
  foreach(notice IN LISTS notices)
    file(READ "${NOTICES}/${notice}" text)
    string(APPEND libraries "\n========================================================================\n\n${text}")
  endforeach()
endif()
set(SUBSTRING_DEMO_COPYRIGHT_NOTICE "${COPYRIGHT_NOTICE}")
set(SUBSTRING_DEMO_LINKED_LIBRARIES "${libraries}")
file(READ "${TEMPLATE}" text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
