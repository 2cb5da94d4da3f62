# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Links the program statically as a position-independent executable, so that
# start-up binds no shared library: most of a run of this program is
# start-up. Packed relative relocations shrink what start-up has to apply, and
# dropping the library sections that nothing uses leaves fewer pages to map.
# Where the toolchain cannot link a static PIE C++ program that runs, the
# program is linked dynamically, as any plain build is, and configure says
# why in the linker's words.
include(CheckLinkerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/RunProbe.cmake)

add_library(substring_demo_static_link INTERFACE)
set(SUBSTRING_DEMO_LINKED_STATIC OFF)

set(substring_demo_probe
    [[
      #include <iostream>
      #include <string>
      int main() { std::cout << std::string("probe") << std::endl; }
    ]])

# substring_demo_static_probe(RESULT WHY LINK_OPTION...): links the probe as
# a static PIE with the link options, and runs it where this machine can,
# directly or through the build's emulator. RESULT is true if it linked
# and, where it could be run, printed what it should; WHY says otherwise, in
# the linker's words or the probe's; RESULT_relr is true if the program
# has packed relative relocations.
function(substring_demo_static_probe result why)
  set(binary "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/substring-demo-probe")
  file(REMOVE "${binary}")
  try_compile(
    linked SOURCE_FROM_VAR probe.cpp substring_demo_probe
    COMPILE_DEFINITIONS -fPIE
    LINK_OPTIONS -static-pie ${ARGN}
    OUTPUT_VARIABLE output
    COPY_FILE "${binary}")
  set(${result} OFF PARENT_SCOPE)
  set(${result}_relr OFF PARENT_SCOPE)
  if(NOT linked)
    # The linker's first complaint, such as "/usr/bin/ld: cannot find
    # rcrt1.o: ...": a line whose first word is a linker's path or name (ld,
    # ld.bfd, ld.gold, ld.lld, TRIPLET-ld). Else the compiler driver's first
    # error. The output holds the build tool's command lines too (CMake 3.31
    # shows "Run Build Command(s): /usr/bin/ninja ..."), so only a line's
    # first word may name the linker.
    string(REGEX MATCH "(^|\n)[ \t]*[^ \t\n:]*ld(\\.[a-z]+)?: [^\n]*" complaint "${output}")
    if(NOT complaint)
      string(REGEX MATCH "(^|\n)[^\n]*error: [^\n]*" complaint "${output}")
    endif()
    string(STRIP "${complaint}" complaint)
    set(${why} "it does not link (${complaint})" PARENT_SCOPE)
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING OR DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    substring_demo_run_probe("${binary}" failure)
    if(failure)
      set(${why} "it links but does not run (${failure})" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${result} ON PARENT_SCOPE)
  if(CMAKE_READELF)
    execute_process(COMMAND "${CMAKE_READELF}" --dynamic "${binary}" OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "\\(RELR\\)")
      set(${result}_relr ON PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(SUBSTRING_DEMO_STATIC AND WIN32)
  # A Windows program is linked wholly static (-static): the C++ runtime and
  # libgcc in the image, so that it needs no DLL but Windows' own and its C
  # runtime; nothing there is a PIE. The windows gate checks what it imports.
  set(SUBSTRING_DEMO_LINKED_STATIC ON)
  target_link_options(substring_demo_static_link INTERFACE -static)
  check_linker_flag(CXX "LINKER:--gc-sections" SUBSTRING_DEMO_HAVE_GC_SECTIONS)
  if(SUBSTRING_DEMO_HAVE_GC_SECTIONS)
    target_link_options(substring_demo_static_link INTERFACE "LINKER:--gc-sections")
  endif()
elseif(SUBSTRING_DEMO_STATIC)
  set(substring_demo_why "the toolchain is not GCC or Clang, or makes no PIE")
  if(SUBSTRING_DEMO_PIE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    substring_demo_static_probe(substring_demo_static_pie substring_demo_why)
  endif()

  if(substring_demo_static_pie)
    set(SUBSTRING_DEMO_LINKED_STATIC ON)
    # -static-pie stands in for the -pie that POSITION_INDEPENDENT_CODE would
    # add (a later -pie would win over it), so the program leaves that unset.
    target_compile_options(substring_demo_static_link INTERFACE -fPIE)
    target_link_options(substring_demo_static_link INTERFACE -static-pie)
    # A linker may accept packed relocations and not make them (it says
    # "ignored" for a target it has none for), and the C library's static
    # start-up may not apply them, so they are taken only where the probe
    # has them and runs.
    substring_demo_static_probe(substring_demo_packed substring_demo_packed_why -Wl,-z,pack-relative-relocs)
    if(substring_demo_packed AND substring_demo_packed_relr)
      target_link_options(substring_demo_static_link INTERFACE -Wl,-z,pack-relative-relocs)
    else()
      message(STATUS "substring-demo: no packed relative relocations on this target")
    endif()
    check_linker_flag(CXX "LINKER:--gc-sections" SUBSTRING_DEMO_HAVE_GC_SECTIONS)
    if(SUBSTRING_DEMO_HAVE_GC_SECTIONS)
      target_link_options(substring_demo_static_link INTERFACE "LINKER:--gc-sections")
    endif()
  else()
    message(STATUS "substring-demo: linking dynamically, since this toolchain cannot link a static PIE C++ program "
                   "that runs: ${substring_demo_why}")
  endif()
endif()
