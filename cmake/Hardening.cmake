# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Hardening for the program in every build type, as the interface library
# substring_demo_hardening: stack protection and stack-clash protection,
# fortified libc calls where the build is optimised (cmake/Fortify.cmake),
# control-flow protection, full RELRO and a non-executable stack; and whether
# the toolchain makes position-independent executables, which the program is
# linked as (cmake/StaticLink.cmake). Each flag is checked first, so that a
# compiler or linker without it still builds. What it found is in
# SUBSTRING_DEMO_PIE, SUBSTRING_DEMO_FULL_RELRO, SUBSTRING_DEMO_NOEXECSTACK
# and SUBSTRING_DEMO_FORTIFY_LEVEL, for the record (cmake/Record.cmake) and
# the tests that read the program's headers. A Windows program's hardening
# is cmake/HardeningWindows.cmake's, which sets the same.
include_guard(GLOBAL)

# A Windows program is a PE image, whose hardening is of its own.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/HardeningWindows.cmake)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)
include(${CMAKE_CURRENT_LIST_DIR}/Fortify.cmake)

add_library(substring_demo_hardening INTERFACE)

check_pie_supported(OUTPUT_VARIABLE substring_demo_pie_error LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(SUBSTRING_DEMO_PIE ON)
else()
  set(SUBSTRING_DEMO_PIE OFF)
  message(STATUS "substring-demo: position-independent executables are not supported: ${substring_demo_pie_error}")
endif()

# Each compiler flag where the compiler for this target takes it
# (-fcf-protection, for one, exists on x86 alone).
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "SUBSTRING_DEMO_HAVE${flag}" have_flag)
  string(TOUPPER "${have_flag}" have_flag)
  check_cxx_compiler_flag(${flag} ${have_flag})
  if(${have_flag})
    target_compile_options(substring_demo_hardening INTERFACE ${flag})
  endif()
endforeach()

substring_demo_fortify(substring_demo_hardening __USE_FORTIFY_LEVEL "")

# What the linker took: SUBSTRING_DEMO_FULL_RELRO and
# SUBSTRING_DEMO_NOEXECSTACK.
check_linker_flag(CXX "LINKER:-z,relro" SUBSTRING_DEMO_HAVE_RELRO)
check_linker_flag(CXX "LINKER:-z,now" SUBSTRING_DEMO_HAVE_BIND_NOW)
check_linker_flag(CXX "LINKER:-z,noexecstack" SUBSTRING_DEMO_HAVE_NOEXECSTACK)
set(SUBSTRING_DEMO_FULL_RELRO OFF)
if(SUBSTRING_DEMO_HAVE_RELRO AND SUBSTRING_DEMO_HAVE_BIND_NOW)
  set(SUBSTRING_DEMO_FULL_RELRO ON)
  target_link_options(substring_demo_hardening INTERFACE "LINKER:-z,relro" "LINKER:-z,now")
endif()
set(SUBSTRING_DEMO_NOEXECSTACK OFF)
if(SUBSTRING_DEMO_HAVE_NOEXECSTACK)
  set(SUBSTRING_DEMO_NOEXECSTACK ON)
  target_link_options(substring_demo_hardening INTERFACE "LINKER:-z,noexecstack")
endif()
