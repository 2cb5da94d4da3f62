# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# How the program links, as the interface library substring_demo_static_link,
# which the program links and so does any program that is to be linked as it
# is.
#
# With SUBSTRING_DEMO_STATIC, it is linked statically as a position-independent
# executable, so that start-up binds no shared library: most of a run of this
# program is start-up. Packed relative relocations shrink what start-up has
# to apply, and dropping the library sections that nothing uses leaves fewer
# pages to map. A static PIE is taken where a probe links as one and runs:
# natively, through the build's emulator, or, in a cross build that names
# none, directly where the target's programs run here (i686 on an x86_64
# kernel: cmake/RunProbe.cmake finds out). Where they do not, the probe that
# links is taken without being run, and configure says so. Where the
# toolchain cannot link a static PIE C++ program that runs, the program is
# linked dynamically, as any plain build is, and configure says why in the
# linker's words (or in the run's). A Windows program is linked wholly
# static instead. Linked dynamically, the program is a position-independent
# executable where the toolchain makes one (SUBSTRING_DEMO_PIE,
# cmake/Hardening.cmake).
#
# What it found, for the record (cmake/Record.cmake) and the tests:
# SUBSTRING_DEMO_LINKED_STATIC, ON where the program is linked statically;
# SUBSTRING_DEMO_STATIC_PROBE, how the static PIE probe ended, where one was
# made: "runs", "links" (and was not run, as the target's programs do not
# run here), "does not link" or "does not run"; SUBSTRING_DEMO_STATIC_PROBE_OUTPUT,
# what the linker said where it does not link (its first complaint), or how
# the run ended where it does not run; SUBSTRING_DEMO_PACKED_RELOCATIONS, ON
# where the program has packed relative relocations.
#
# And two names that other files read, each set here alone:
# SUBSTRING_DEMO_STATIC_PROFILE, the Debian build profile under which
# packaging/debian/rules links the program statically (which it names for
# dpkg), and with which the release's packages are built
# (cmake/scripts/artefacts.cmake, the gates); and SUBSTRING_DEMO_LINK_MAP,
# where the linker writes its map of the program, where the release links
# it with one (cmake/Artefacts.cmake for a static program's Built-Using,
# cmake/WindowsRelease.cmake for COPYRIGHT.txt). Both are in the record.
include_guard(GLOBAL)
include(CheckLinkerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/RunProbe.cmake)

option(SUBSTRING_DEMO_STATIC "Link the program statically (static PIE) where the toolchain can" OFF)
set(SUBSTRING_DEMO_STATIC_PROFILE "pkg.${PROJECT_NAME}.static")
set(SUBSTRING_DEMO_LINK_MAP "${PROJECT_BINARY_DIR}/${PROJECT_NAME}.map"
    CACHE FILEPATH "Where the linker writes its map of the program, where the release links it with one")

add_library(substring_demo_static_link INTERFACE)
set(SUBSTRING_DEMO_LINKED_STATIC OFF)
set(SUBSTRING_DEMO_STATIC_PROBE "")
set(SUBSTRING_DEMO_STATIC_PROBE_OUTPUT "")
set(SUBSTRING_DEMO_PACKED_RELOCATIONS OFF)

set(substring_demo_probe
    [[
      #include <iostream>
      #include <string>
      int main() { std::cout << std::string("probe") << std::endl; }
    ]])

# substring_demo_static_probe(OUTCOME LINK_OPTION...): links the probe as a
# static PIE with the link options, and runs it where this build runs the
# target's programs. OUTCOME is how that ended: "runs", "links" (where it
# was not run), "does not link" or "does not run"; OUTCOME_output what the
# linker or the run said where it failed, else empty; OUTCOME_relr is true
# if the program has packed relative relocations.
function(substring_demo_static_probe outcome)
  set(binary "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/substring-demo-probe")
  file(REMOVE "${binary}")
  try_compile(
    linked SOURCE_FROM_VAR probe.cpp substring_demo_probe
    COMPILE_DEFINITIONS -fPIE
    LINK_OPTIONS -static-pie ${ARGN}
    OUTPUT_VARIABLE output
    COPY_FILE "${binary}")
  set(${outcome}_output "" PARENT_SCOPE)
  set(${outcome}_relr OFF PARENT_SCOPE)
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
    set(${outcome} "does not link" PARENT_SCOPE)
    set(${outcome}_output "${complaint}" PARENT_SCOPE)
    return()
  endif()
  set(cannot_run "")
  if(CMAKE_CROSSCOMPILING AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    substring_demo_why_target_cannot_run(cannot_run)
  endif()
  if(cannot_run)
    set(${outcome} links PARENT_SCOPE)
  else()
    substring_demo_run_probe("${binary}" failure)
    if(failure)
      set(${outcome} "does not run" PARENT_SCOPE)
      set(${outcome}_output "${failure}" PARENT_SCOPE)
      return()
    endif()
    set(${outcome} runs PARENT_SCOPE)
  endif()
  if(CMAKE_READELF)
    execute_process(COMMAND "${CMAKE_READELF}" --dynamic "${binary}" OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "\\(RELR\\)")
      set(${outcome}_relr ON PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(SUBSTRING_DEMO_STATIC AND WIN32)
  # A Windows program is linked wholly static (-static): the C++ runtime and
  # libgcc in the image, so that it needs no DLL but Windows' own and its C
  # runtime; nothing there is a PIE. The windows gate checks what it imports.
  set(SUBSTRING_DEMO_LINKED_STATIC ON)
  target_link_options(substring_demo_static_link INTERFACE -static)
elseif(SUBSTRING_DEMO_STATIC)
  if(SUBSTRING_DEMO_PIE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    substring_demo_static_probe(SUBSTRING_DEMO_STATIC_PROBE)
    set(SUBSTRING_DEMO_STATIC_PROBE_OUTPUT "${SUBSTRING_DEMO_STATIC_PROBE_output}")
  endif()
  if(SUBSTRING_DEMO_STATIC_PROBE MATCHES "^(runs|links)$")
    set(SUBSTRING_DEMO_LINKED_STATIC ON)
    if(SUBSTRING_DEMO_STATIC_PROBE STREQUAL "links")
      substring_demo_why_target_cannot_run(substring_demo_why)
      message(STATUS "substring-demo: linking as a static PIE, which links but is not run, since ${substring_demo_why}")
    endif()
    # -static-pie stands in for the -pie that POSITION_INDEPENDENT_CODE would
    # add (a later -pie would win over it), so the program leaves that unset.
    target_compile_options(substring_demo_static_link INTERFACE -fPIE)
    target_link_options(substring_demo_static_link INTERFACE -static-pie)
    # A linker may accept packed relocations and not make them (it says
    # "ignored" for a target it has none for), and the C library's static
    # start-up may not apply them, so they are taken only where the probe
    # has them and runs.
    substring_demo_static_probe(substring_demo_packed -Wl,-z,pack-relative-relocs)
    if(substring_demo_packed MATCHES "^(runs|links)$" AND substring_demo_packed_relr)
      set(SUBSTRING_DEMO_PACKED_RELOCATIONS ON)
      target_link_options(substring_demo_static_link INTERFACE -Wl,-z,pack-relative-relocs)
    elseif(substring_demo_packed MATCHES "^(runs|links)$")
      message(STATUS "substring-demo: no packed relative relocations on this target (the linker makes none)")
    else()
      message(STATUS "substring-demo: no packed relative relocations on this target (with them the probe "
                     "${substring_demo_packed}: ${substring_demo_packed_output})")
    endif()
  elseif(SUBSTRING_DEMO_STATIC_PROBE STREQUAL "does not link")
    set(substring_demo_why "it does not link (${SUBSTRING_DEMO_STATIC_PROBE_OUTPUT})")
  elseif(SUBSTRING_DEMO_STATIC_PROBE STREQUAL "does not run")
    set(substring_demo_why "it links but does not run (${SUBSTRING_DEMO_STATIC_PROBE_OUTPUT})")
  else()
    set(substring_demo_why "the toolchain is not GCC or Clang, or makes no PIE")
  endif()
  if(NOT SUBSTRING_DEMO_LINKED_STATIC)
    message(STATUS "substring-demo: linking dynamically, since this toolchain cannot link a static PIE C++ program "
                   "that runs: ${substring_demo_why}")
  endif()
endif()

if(SUBSTRING_DEMO_LINKED_STATIC)
  check_linker_flag(CXX "LINKER:--gc-sections" SUBSTRING_DEMO_HAVE_GC_SECTIONS)
  if(SUBSTRING_DEMO_HAVE_GC_SECTIONS)
    target_link_options(substring_demo_static_link INTERFACE "LINKER:--gc-sections")
  endif()
else()
  # Linked dynamically, a position-independent executable where the toolchain
  # makes one: CMake's -fPIE and -pie, given to the program through its link
  # with this library.
  set_property(TARGET substring_demo_static_link PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ${SUBSTRING_DEMO_PIE})
endif()
