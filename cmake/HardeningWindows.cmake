# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Hardening for the program where it is a Windows program (a PE image), as
# cmake/Hardening.cmake does it for Linux, into substring_demo_hardening:
# address-space layout randomisation with high-entropy 64-bit addresses
# (--dynamicbase, --high-entropy-va), data execution prevention
# (--nxcompat), the stack protector, which MinGW-w64's GCC takes from libssp
# and so must be given at link time too, and a fixed time stamp in the
# image's header (--no-insert-timestamp) in place of the time of the link.
# Each is checked first, and taken only where the toolchain has it; what
# does not apply to a PE is left out with its reason. The windows gate reads
# the image's header for what the linker's options set. Fortified calls
# where the build optimises are cmake/Fortify.cmake's, as for Linux, with
# the level that MinGW-w64's headers apply. It sets what
# cmake/Hardening.cmake sets, which includes it for a Windows build:
# SUBSTRING_DEMO_PIE, SUBSTRING_DEMO_FULL_RELRO and SUBSTRING_DEMO_NOEXECSTACK,
# all OFF, as a PE has none of them (its relocatable base is --dynamicbase),
# and SUBSTRING_DEMO_FORTIFY_LEVEL.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/Fortify.cmake)

add_library(substring_demo_hardening INTERFACE)
set(SUBSTRING_DEMO_PIE OFF)
set(SUBSTRING_DEMO_FULL_RELRO OFF)
set(SUBSTRING_DEMO_NOEXECSTACK OFF)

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
set(substring_demo_ssp_flags "")
if(SUBSTRING_DEMO_HAVE_STACK_PROTECTOR_LINKED)
  set(substring_demo_ssp_flags -fstack-protector-strong)
  target_compile_options(substring_demo_hardening INTERFACE ${substring_demo_ssp_flags})
  target_link_options(substring_demo_hardening INTERFACE ${substring_demo_ssp_flags})
else()
  message(STATUS "substring-demo: -fstack-protector-strong does not link here, so the program goes without it")
endif()

message(STATUS "substring-demo: left out of a Windows program, as they do not apply to a PE: "
               "-fstack-clash-protection (Windows' stack grows through a guard page, which GCC's own probes "
               "(___chkstk_ms) touch in turn for every large frame), -fcf-protection (Intel CET needs the "
               "image's CETCOMPAT flag, which GNU ld does not set), and RELRO and a non-executable stack "
               "(ELF's; a PE's data is kept from running by --nxcompat)")

# MinGW-w64's headers say the level they apply in a macro of their own, and
# its fortified calls are libssp's, which the stack protector's flag links.
substring_demo_fortify(substring_demo_hardening __MINGW_FORTIFY_LEVEL "${substring_demo_ssp_flags}")
