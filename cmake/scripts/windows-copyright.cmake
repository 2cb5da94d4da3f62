# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# cmake -DMAP=FILE -DTEMPLATE=FILE -DOUTPUT=FILE -P windows-copyright.cmake:
# writes a Windows build's COPYRIGHT.txt from TEMPLATE, with CRLF line ends,
# naming each library whose code the linker's map MAP shows in the
# program, with its licence.
foreach(variable MAP TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "windows-copyright.cmake: ${variable} is not given")
  endif()
endforeach()
file(READ "${MAP}" map)

# Each library: the archive the linker names, and the paragraph naming it.
set(mingw_text
    "- the mingw-w64 runtime (its start-up code and C runtime libraries), under\n  the Zope Public License, version 2.1, and the other permissive terms\n  listed in its COPYING files (on Debian, in the copyright file of the\n  mingw-w64-common package);\n")
set(stdcxx_text
    "- GCC's C++ runtime library, libstdc++, under the GNU General Public\n  License, version 3, with the GCC Runtime Library Exception, version 3.1;\n")
set(gcc_text
    "- GCC's runtime library, libgcc, under the GNU General Public License,\n  version 3, with the GCC Runtime Library Exception, version 3.1;\n")
set(ssp_text
    "- GCC's stack protector library, libssp, under the GNU General Public\n  License, version 3, with the GCC Runtime Library Exception, version 3.1;\n")
set(winpthread_text "- winpthreads, mingw-w64's POSIX threads library, under the MIT licence\n  and the BSD 3-clause licence;\n")
set(libraries "")
foreach(pair "mingw;lib(mingw32|mingwex|msvcrt)\\.a" "stdcxx;libstdc\\+\\+\\.a" "gcc;libgcc(_eh)?\\.a" "ssp;libssp\\.a"
             "winpthread;lib(win)?pthread\\.a")
  list(GET pair 0 key)
  list(GET pair 1 pattern)
  if(map MATCHES "/${pattern}\\(")
    string(APPEND libraries "${${key}_text}")
  endif()
endforeach()
if(libraries MATCHES "GCC Runtime Library Exception")
  string(APPEND libraries
         "\nThe texts of the GNU General Public License, version 3, and of the GCC\nRuntime Library Exception are at https://www.gnu.org/licenses/gpl-3.0.txt\nand https://www.gnu.org/licenses/gcc-exception-3.1.txt.\n")
endif()
if(libraries STREQUAL "")
  set(libraries "The program holds the code of no other library.\n")
else()
  set(libraries "The program holds parts of these libraries, which the link took in,\neach under its own licence:\n\n${libraries}")
endif()
set(SUBSTRING_DEMO_LINKED_LIBRARIES "${libraries}")
file(READ "${TEMPLATE}" text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
