# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Hardening for the program in every build type: position-independent code,
# stack protection and stack-clash protection, fortified libc calls where the
# build is optimised, control-flow protection, full RELRO and a
# non-executable stack. Each flag is checked first, so that a compiler or
# linker without it still builds.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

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

# Fortified libc calls, in optimised builds only (they need optimisation):
# level 3 where the compiler and C library support it, else 2. A level that
# the compiler or the flags already set (a distribution's, a packager's) is
# theirs, and is left as it is.
set(substring_demo_fortify_probe
    [[
      #include <cstdio>
      #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < LEVEL
      #error fortification is not at the level asked for
      #endif
      int main() { return 0; }
    ]])
set(SUBSTRING_DEMO_FORTIFY_LEVEL 0)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles(
    [[
      #ifndef _FORTIFY_SOURCE
      #error not set
      #endif
      int main() { return 0; }
    ]]
    SUBSTRING_DEMO_FORTIFY_PRESET)
  if(NOT SUBSTRING_DEMO_FORTIFY_PRESET)
    foreach(level 3 2)
      set(CMAKE_REQUIRED_DEFINITIONS -D_FORTIFY_SOURCE=${level} -DLEVEL=${level})
      check_cxx_source_compiles("${substring_demo_fortify_probe}" SUBSTRING_DEMO_HAVE_FORTIFY_${level})
      if(SUBSTRING_DEMO_HAVE_FORTIFY_${level})
        set(SUBSTRING_DEMO_FORTIFY_LEVEL ${level})
        break()
      endif()
    endforeach()
  endif()
  unset(CMAKE_REQUIRED_QUIET)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(SUBSTRING_DEMO_FORTIFY_PRESET)
    message(STATUS "substring-demo: _FORTIFY_SOURCE is set by the compiler or the flags; it is left as it is")
  elseif(SUBSTRING_DEMO_FORTIFY_LEVEL GREATER 0)
    target_compile_definitions(substring_demo_hardening
                               INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=${SUBSTRING_DEMO_FORTIFY_LEVEL}>)
  endif()
endif()

# What the linker took is recorded for the test that reads the program's
# headers: SUBSTRING_DEMO_FULL_RELRO and SUBSTRING_DEMO_NOEXECSTACK.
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
