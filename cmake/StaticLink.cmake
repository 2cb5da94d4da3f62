# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Links the program statically as a position-independent executable, so that
# start-up binds no shared library: most of a run of this program is
# start-up. Packed relative relocations shrink what start-up has to apply, and
# dropping the library sections that nothing uses leaves fewer pages to map.
# Where the toolchain cannot link a static PIE C++ program, the program is
# linked dynamically, as any plain build is.
include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)
include(CheckLinkerFlag)

add_library(substring_demo_static_link INTERFACE)
set(SUBSTRING_DEMO_LINKED_STATIC OFF)

set(substring_demo_probe
    [[
      #include <iostream>
      #include <string>
      int main() { std::cout << std::string("probe") << std::endl; }
    ]])

if(SUBSTRING_DEMO_STATIC)
  if(SUBSTRING_DEMO_PIE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    # A static PIE can link and still not start (some flags, a sanitizer's
    # among them, need a dynamic runtime), so the probe is run where it can
    # be; a cross build can only link it.
    if(CMAKE_CROSSCOMPILING)
      check_cxx_source_compiles("${substring_demo_probe}" SUBSTRING_DEMO_HAVE_STATIC_PIE)
    else()
      check_cxx_source_runs("${substring_demo_probe}" SUBSTRING_DEMO_HAVE_STATIC_PIE)
    endif()
    # A linker may accept packed relocations that the C library's static
    # start-up cannot apply, so this one is run, not only linked.
    if(SUBSTRING_DEMO_HAVE_STATIC_PIE AND NOT CMAKE_CROSSCOMPILING)
      list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
      check_cxx_source_runs("${substring_demo_probe}" SUBSTRING_DEMO_HAVE_PACKED_RELOCS)
    endif()
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
  endif()

  if(SUBSTRING_DEMO_HAVE_STATIC_PIE)
    set(SUBSTRING_DEMO_LINKED_STATIC ON)
    # -static-pie stands in for the -pie that POSITION_INDEPENDENT_CODE would
    # add (a later -pie would win over it), so the program leaves that unset.
    target_compile_options(substring_demo_static_link INTERFACE -fPIE)
    target_link_options(substring_demo_static_link INTERFACE -static-pie)
    if(SUBSTRING_DEMO_HAVE_PACKED_RELOCS)
      target_link_options(substring_demo_static_link INTERFACE -Wl,-z,pack-relative-relocs)
    endif()
    check_linker_flag(CXX "LINKER:--gc-sections" SUBSTRING_DEMO_HAVE_GC_SECTIONS)
    if(SUBSTRING_DEMO_HAVE_GC_SECTIONS)
      target_link_options(substring_demo_static_link INTERFACE "LINKER:--gc-sections")
    endif()
  else()
    message(STATUS "substring-demo: this toolchain cannot link a static PIE C++ program that runs; linking dynamically")
  endif()
endif()
