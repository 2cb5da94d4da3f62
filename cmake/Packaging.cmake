# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The release: a binary tarball, a Debian package, a source archive, a
# buildinfo file and a checksum file, made by the target `artefacts` in the
# build tree. cmake/Artefacts.cmake makes them with GNU tar, gzip and dpkg's
# own tools, from what this writes down at configure time.

# The linker's map names every file that went into the program, which tells
# the release which packages built it.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(substring_demo_link_map "${PROJECT_BINARY_DIR}/substring-demo.map")
  target_link_options(substring-demo PRIVATE "LINKER:-Map=${substring_demo_link_map}")
else()
  set(substring_demo_link_map "")
endif()

# The compiler's GNU triplet, which names the Debian architecture it builds
# for.
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine OUTPUT_VARIABLE substring_demo_triplet
                OUTPUT_STRIP_TRAILING_WHITESPACE)

# The synopsis is the project's description; this is the extended one.
set(substring_demo_package_description
    [[substring-demo takes two substrings out of the sentence "The airplane
landed on time." and writes them on two lines, "plane" and "plane landed
on time.". A failed write to standard output is reported on standard
error with exit status 1.]])

file(
  CONFIGURE
  OUTPUT "${PROJECT_BINARY_DIR}/ArtefactsConfig.cmake"
  CONTENT
    [[# Written by configure for cmake/Artefacts.cmake.
set(NAME "@PROJECT_NAME@")
set(VERSION "@PROJECT_VERSION@")
set(SUMMARY "@PROJECT_DESCRIPTION@")
set(DESCRIPTION [==[@substring_demo_package_description@]==])
set(MAINTAINER "@SUBSTRING_DEMO_MAINTAINER@")
set(SECTION utils)
set(PRIORITY optional)
set(SOURCE_DATE_EPOCH "@SUBSTRING_DEMO_SOURCE_DATE_EPOCH@")
set(SOURCE_DIR "@PROJECT_SOURCE_DIR@")
set(BINARY_DIR "@PROJECT_BINARY_DIR@")
set(SYSTEM "@CMAKE_SYSTEM_NAME@-@CMAKE_SYSTEM_PROCESSOR@")
set(TRIPLET "@substring_demo_triplet@")
set(LINKED_STATIC "@SUBSTRING_DEMO_LINKED_STATIC@")
set(CXX_COMPILER "@CMAKE_CXX_COMPILER@")
set(CXX_FLAGS "@CMAKE_CXX_FLAGS@")
set(OBJCOPY "@CMAKE_OBJCOPY@")
set(STRIP "@CMAKE_STRIP@")
set(LINK_MAP "@substring_demo_link_map@")
set(PROGRAM "@CMAKE_INSTALL_BINDIR@/substring-demo")
set(COMPRESSED_IN_DEB "@CMAKE_INSTALL_MANDIR@/man1/substring-demo.1;@CMAKE_INSTALL_DOCDIR@/changelog")
]]
  @ONLY)

add_custom_target(
  artefacts
  COMMAND "${CMAKE_COMMAND}" -DCONFIG=${PROJECT_BINARY_DIR}/ArtefactsConfig.cmake -P
          "${PROJECT_SOURCE_DIR}/cmake/Artefacts.cmake"
  DEPENDS substring-demo
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  COMMENT "Making the release's artefacts"
  VERBATIM USES_TERMINAL)
