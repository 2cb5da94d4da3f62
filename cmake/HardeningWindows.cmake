# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Hardening for the program where it is a Windows program (a PE image), as
# cmake/Hardening.cmake does it for Linux, into substring_demo_hardening:
# address-space layout randomisation with high-entropy 64-bit addresses
# (--dynamicbase, --high-entropy-va), data execution prevention
# (--nxcompat), the stack protector, which MinGW-w64's GCC takes from libssp
# and so must be given at link time too, fortified calls where the build
# optimises, and a fixed time stamp in the image's header
# (--no-insert-timestamp) in place of the time of the link. Each is checked
# first, and taken only where the toolchain has it; what does not apply to
# a PE is left out with its reason. The windows gate reads the image's
# header for what the linker's options set.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

set(SUBSTRING_DEMO_PIE OFF)
set(SUBSTRING_DEMO_FULL_RELRO OFF)
set(SUBSTRING_DEMO_NOEXECSTACK OFF)
set(SUBSTRING_DEMO_FORTIFY_LEVEL 0)

foreach(flag dynamicbase high-entropy-va nxcompat no-insert-timestamp)
  string(MAKE_C_IDENTIFIER "SUBSTRING_DEMO_HAVE_${flag}" have_flag)
  string(TOUPPER "${have_flag}" have_flag)
  check_linker_flag(CXX "LINKER:--${flag}" ${have_flag})
  if(${have_flag})
    target_link_options(substring_demo_hardening INTERFACE "LINKER:--${flag}")
  else()
    message(STATUS "substring-demo: the linker does not take --${flag}, so the program goes without it")
  endif()
endforeach()

# A function that takes the stack protector calls libssp's __stack_chk_fail,
# which only the same flag at link time brings in: a compile check alone
# passes where the program would not link.
set(substring_demo_ssp_probe [[
  #include <cstring>
  int main(int argc, char** argv) { char copy[16]; std::strcpy(copy, argv[0]); return copy[argc]; }
]])
set(CMAKE_REQUIRED_FLAGS -fstack-protector-strong)
set(CMAKE_REQUIRED_LINK_OPTIONS -fstack-protector-strong)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("${substring_demo_ssp_probe}" SUBSTRING_DEMO_HAVE_STACK_PROTECTOR_LINKED)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)
if(SUBSTRING_DEMO_HAVE_STACK_PROTECTOR_LINKED)
  target_compile_options(substring_demo_hardening INTERFACE -fstack-protector-strong)
  target_link_options(substring_demo_hardening INTERFACE -fstack-protector-strong)
else()
  message(STATUS "substring-demo: -fstack-protector-strong does not link here, so the program goes without it")
endif()

message(STATUS "substring-demo: left out of a Windows program, as they do not apply to a PE: "
               "-fstack-clash-protection (Windows' stack grows through a guard page, which GCC's own probes "
               "(___chkstk_ms) touch in turn for every large frame), -fcf-protection (Intel CET needs the "
               "image's CETCOMPAT flag, which GNU ld does not set), and RELRO and a non-executable stack "
               "(ELF's; a PE's data is kept from running by --nxcompat)")

# Fortified calls where the build optimises and MinGW-w64's headers have
# them (__MINGW_FORTIFY_LEVEL), checked with the build type's own flags and
# linked, since the checked calls are libssp's; a level that the flags set
# already is left as it is. SUBSTRING_DEMO_FORTIFY_LEVEL is the level added.
if(CMAKE_BUILD_TYPE STREQUAL "")
  set(CMAKE_TRY_COMPILE_CONFIGURATION None)
else()
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
endif()
try_compile(
  substring_demo_fortify_preset SOURCE_FROM_CONTENT fortify.cpp
  "#include <cstdio>\n#ifndef _FORTIFY_SOURCE\n#error no\n#endif\nint main() { return 0; }\n"
  NO_CACHE)
try_compile(
  substring_demo_mingw_fortify SOURCE_FROM_CONTENT fortify.cpp
  "#include <cstring>\n#if !(defined(__MINGW_FORTIFY_LEVEL) && __MINGW_FORTIFY_LEVEL >= 2)\n#error no\n#endif\nint main(int argc, char** argv) { char copy[16]; std::strcpy(copy, argv[0]); return copy[argc]; }\n"
  NO_CACHE
  COMPILE_DEFINITIONS -D_FORTIFY_SOURCE=2 -fstack-protector-strong
  LINK_OPTIONS -fstack-protector-strong)
unset(CMAKE_TRY_COMPILE_CONFIGURATION)
if(substring_demo_fortify_preset)
  message(STATUS "substring-demo: _FORTIFY_SOURCE is the flags', left as it is")
elseif(substring_demo_mingw_fortify AND SUBSTRING_DEMO_HAVE_STACK_PROTECTOR_LINKED)
  target_compile_definitions(substring_demo_hardening INTERFACE _FORTIFY_SOURCE=2)
  set(SUBSTRING_DEMO_FORTIFY_LEVEL 2)
else()
  message(STATUS "substring-demo: no _FORTIFY_SOURCE: the build does not optimise, or the C runtime's fortified "
                 "calls do not link here")
endif()
