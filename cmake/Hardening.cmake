# Hardening for the program in every build type: position-independent code,
# stack protection, fortified libc calls where the build is optimised,
# control-flow protection, full RELRO and a non-executable stack. Each flag is
# checked first, so that a compiler or linker without it still builds.
include(CheckCXXCompilerFlag)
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

check_cxx_compiler_flag(-fstack-protector-strong SUBSTRING_DEMO_HAVE_STACK_PROTECTOR)
if(SUBSTRING_DEMO_HAVE_STACK_PROTECTOR)
  target_compile_options(substring_demo_hardening INTERFACE -fstack-protector-strong)
endif()

check_cxx_compiler_flag(-fcf-protection SUBSTRING_DEMO_HAVE_CF_PROTECTION)
if(SUBSTRING_DEMO_HAVE_CF_PROTECTION)
  target_compile_options(substring_demo_hardening INTERFACE -fcf-protection)
endif()

# _FORTIFY_SOURCE works only with optimisation; some compilers predefine it,
# so it is undefined first rather than redefined.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(substring_demo_hardening
                         INTERFACE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=2>)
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
