# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_copyright(OUTPUT): writes the copyright file OUTPUT,
# doc/copyright.in filled in: its contact is the maintainer
# (cmake/Release.cmake), and its note names the libraries whose code is in
# the program, by how it is linked (cmake/StaticLink.cmake) and by the C++
# runtime it is built with (cmake/CxxRuntime.cmake). The packages ship
# packaging/debian/copyright instead, which says the same paragraphs but for
# a Comment of its own, on both ways the package may link the program;
# .ci/gates/package checks that the two agree.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/CxxRuntime.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/StaticLink.cmake)

function(substring_demo_copyright output)
  # The note of the libraries whose code is in the program: linked
  # statically, the parts of them it uses; linked dynamically, their
  # start-up code and what their headers define.
  if(SUBSTRING_DEMO_LINKED_STATIC)
    set(holds "The program is linked statically, and holds parts of")
  else()
    set(holds "The program is linked dynamically, and holds the start-up code and what the headers define of")
  endif()
  if(SUBSTRING_DEMO_CXX_RUNTIME STREQUAL "libc++")
    string(
      APPEND
      holds
      " the GNU C Library, under the GNU Lesser General Public License, version 2.1 or later, of GCC's runtime"
      " library, libgcc, under the GNU General Public License, version 3, with the GCC Runtime Library Exception,"
      " version 3.1, and of LLVM's C++ runtime libraries, libc++ and libc++abi, under the Apache License, version"
      " 2.0, with the LLVM Exception. On Debian the texts of the first two licences are in"
      " /usr/share/common-licenses/LGPL-2.1 and /usr/share/common-licenses/GPL-3, and in the copyright files of"
      " the libc6 and libgcc-s1 packages. The third is below.")
    set(licences
        [[

License: Apache-2.0 WITH LLVM-exception
 The Apache License, version 2.0, whose text is in
 /usr/share/common-licenses/Apache-2.0 on Debian, with this exception:
 .
 ---- LLVM Exceptions to the Apache 2.0 License ----
 .
 As an exception, if, as a result of your compiling your source code, portions
 of this Software are embedded into an Object form of such source code, you
 may redistribute such embedded portions in such Object form without complying
 with the conditions of Sections 4(a), 4(b) and 4(d) of the License.
 .
 In addition, if you combine or link compiled forms of this Software with
 software that is licensed under the GPLv2 ("Combined Software") and if a
 court of competent jurisdiction determines that the patent provision (Section
 3), the indemnity provision (Section 9) or other Section of the License
 conflicts with the conditions of the GPLv2, you may retroactively and
 prospectively choose to deem waived or otherwise exclude such Section(s) of
 the License, but only in their entirety and only with respect to the Combined
 Software.]])
  elseif(SUBSTRING_DEMO_CXX_RUNTIME STREQUAL "libstdc++")
    string(
      APPEND
      holds
      " the GNU C Library, under the GNU Lesser General Public License, version 2.1 or later, and of GCC's"
      " runtime libraries, libstdc++ and libgcc, under the GNU General Public License, version 3, with the GCC"
      " Runtime Library Exception, version 3.1. On Debian their texts are in /usr/share/common-licenses/LGPL-2.1"
      " and /usr/share/common-licenses/GPL-3, and in the copyright files of the libc6 and libstdc++6 packages.")
    set(licences "")
  else()
    string(APPEND holds
           " the C library and of the C++ runtime library that it is built with, under their own licences.")
    set(licences "")
  endif()
  # The copyright file's Comment field, in lines of at most 79 columns, each
  # continuation line indented by one space (the text has no ";", which would
  # split a word).
  string(REPLACE " " ";" words "${holds}")
  set(SUBSTRING_DEMO_COPYRIGHT_COMMENT "")
  set(line "Comment:")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(length GREATER 79)
      string(APPEND SUBSTRING_DEMO_COPYRIGHT_COMMENT "${line}\n")
      set(line "")
    endif()
    string(APPEND line " ${word}")
  endforeach()
  string(APPEND SUBSTRING_DEMO_COPYRIGHT_COMMENT "${line}")
  string(STRIP "${SUBSTRING_DEMO_COPYRIGHT_COMMENT}" SUBSTRING_DEMO_COPYRIGHT_COMMENT)
  # A paragraph of its own for each further licence, after a blank line.
  set(SUBSTRING_DEMO_COPYRIGHT_LICENCES "")
  if(licences)
    set(SUBSTRING_DEMO_COPYRIGHT_LICENCES "\n${licences}")
  endif()

  configure_file("${PROJECT_SOURCE_DIR}/doc/copyright.in" "${output}" @ONLY)
endfunction()
