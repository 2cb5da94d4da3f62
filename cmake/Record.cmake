# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The record of what configure decided, written once, in one file of the
# build tree, SUBSTRING_DEMO_RECORD (substring-demo-record.cmake). The
# release (cmake/scripts/artefacts.cmake and source-archive.cmake) and the
# gates read it, and nothing reads configure's messages, which say the same
# for people. A script includes it; anything else asks for a key with
#   cmake -DRECORD=FILE -DKEY=KEY -P cmake/scripts/record.cmake
# which prints the value (without -DKEY, every key and its value). Its keys,
# and where each is decided:
#
#   NAME, VERSION, DESCRIPTION  project()'s (CMakeLists.txt)
#   ABOUT              what the program does, a list of lines (SUBSTRING_DEMO_ABOUT)
#   SOURCE_DIR, BINARY_DIR  the source tree and this build tree
#   SOURCE_DATE_EPOCH  the release's time stamp, in seconds (cmake/Release.cmake)
#   RELEASE_DATE       its day, YYYY-MM-DD, as the manual page shows it
#   MAINTAINER         the maintainer (cmake/Release.cmake)
#   SYSTEM             the target's CMAKE_SYSTEM_NAME-CMAKE_SYSTEM_PROCESSOR,
#                      which names the binary tarball (Linux-x86_64)
#   TRIPLET            the compiler's GNU triplet (-dumpmachine), which names
#                      the Debian architecture it builds for
#   EMULATOR           what runs the target's programs here, a list
#                      (CMAKE_CROSSCOMPILING_EMULATOR); empty for none
#   CXX_RUNTIME        libstdc++, libc++ or unknown (cmake/CxxRuntime.cmake)
#   LINKED_STATIC      ON or OFF; STATIC_PROBE and STATIC_PROBE_OUTPUT, how
#                      the static PIE probe ended and what the linker or its
#                      run said; PACKED_RELOCATIONS, ON or OFF
#                      (cmake/StaticLink.cmake)
#   STATIC_PROFILE     the Debian build profile of the static package, and
#   LINK_MAP           where the linker writes its map of the program, where
#                      the release links it with one (cmake/StaticLink.cmake)
#   PIE, FULL_RELRO, NOEXECSTACK  ON or OFF; FORTIFY_LEVEL, 0 to 3, in a
#                      multi-config build an expression of the configuration
#                      (cmake/Hardening.cmake)
#   TESTS_BUILT        ON or OFF; TESTS_WHY_NOT, why not (cmake/BuildTests.cmake)
#
# It is written afresh only where it changes.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/BuildTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CxxRuntime.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/StaticLink.cmake)

set(SUBSTRING_DEMO_RECORD "${PROJECT_BINARY_DIR}/substring-demo-record.cmake")

execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine OUTPUT_VARIABLE substring_demo_compiler_triplet
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(substring_demo_record_emulator "")
if(DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(substring_demo_record_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

set(substring_demo_record_keys "")
set(substring_demo_record_text "")
# substring_demo_record(KEY VALUE): KEY's entry in the record.
function(substring_demo_record key value)
  set(substring_demo_record_keys ${substring_demo_record_keys} ${key} PARENT_SCOPE)
  set(substring_demo_record_text "${substring_demo_record_text}set(${key} [==[${value}]==])\n" PARENT_SCOPE)
endfunction()
substring_demo_record(NAME "${PROJECT_NAME}")
substring_demo_record(VERSION "${PROJECT_VERSION}")
substring_demo_record(DESCRIPTION "${PROJECT_DESCRIPTION}")
substring_demo_record(ABOUT "${SUBSTRING_DEMO_ABOUT}")
substring_demo_record(SOURCE_DIR "${PROJECT_SOURCE_DIR}")
substring_demo_record(BINARY_DIR "${PROJECT_BINARY_DIR}")
substring_demo_record(SOURCE_DATE_EPOCH "${SUBSTRING_DEMO_SOURCE_DATE_EPOCH}")
substring_demo_record(RELEASE_DATE "${SUBSTRING_DEMO_RELEASE_DATE}")
substring_demo_record(MAINTAINER "${SUBSTRING_DEMO_MAINTAINER}")
substring_demo_record(SYSTEM "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
substring_demo_record(TRIPLET "${substring_demo_compiler_triplet}")
substring_demo_record(EMULATOR "${substring_demo_record_emulator}")
substring_demo_record(CXX_RUNTIME "${SUBSTRING_DEMO_CXX_RUNTIME}")
substring_demo_record(LINKED_STATIC "${SUBSTRING_DEMO_LINKED_STATIC}")
substring_demo_record(STATIC_PROBE "${SUBSTRING_DEMO_STATIC_PROBE}")
substring_demo_record(STATIC_PROBE_OUTPUT "${SUBSTRING_DEMO_STATIC_PROBE_OUTPUT}")
substring_demo_record(PACKED_RELOCATIONS "${SUBSTRING_DEMO_PACKED_RELOCATIONS}")
substring_demo_record(STATIC_PROFILE "${SUBSTRING_DEMO_STATIC_PROFILE}")
substring_demo_record(LINK_MAP "${SUBSTRING_DEMO_LINK_MAP}")
substring_demo_record(PIE "${SUBSTRING_DEMO_PIE}")
substring_demo_record(FULL_RELRO "${SUBSTRING_DEMO_FULL_RELRO}")
substring_demo_record(NOEXECSTACK "${SUBSTRING_DEMO_NOEXECSTACK}")
substring_demo_record(FORTIFY_LEVEL "${SUBSTRING_DEMO_FORTIFY_LEVEL}")
substring_demo_record(TESTS_BUILT "${SUBSTRING_DEMO_TESTS_BUILT}")
substring_demo_record(TESTS_WHY_NOT "${SUBSTRING_DEMO_TESTS_WHY_NOT}")

list(JOIN substring_demo_record_keys " " substring_demo_record_keys)
string(PREPEND substring_demo_record_text
       "# What configure decided for this build tree; cmake/Record.cmake says what each key means.\n"
       "set(RECORDED ${substring_demo_record_keys})\n")
set(substring_demo_recorded "")
if(EXISTS "${SUBSTRING_DEMO_RECORD}")
  file(READ "${SUBSTRING_DEMO_RECORD}" substring_demo_recorded)
endif()
if(NOT substring_demo_recorded STREQUAL substring_demo_record_text)
  file(WRITE "${SUBSTRING_DEMO_RECORD}" "${substring_demo_record_text}")
endif()
