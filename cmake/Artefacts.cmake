# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The release, made by the target `artefacts` in the build tree: the source
# archive, and from it, with packaging/debian as its debian/,
# dpkg-buildpackage's Debian source package, .deb, .buildinfo and .changes,
# a binary tarball of the .deb's files, and a checksum file; and the source
# archive alone, made by the target `source-archive`, which needs no Debian
# tool. At configure time this writes down what they are made from
# (ArtefactsConfig.cmake) and defines the targets; at build time they run
# cmake/scripts/artefacts.cmake and cmake/scripts/source-archive.cmake.

# The linker's map of a static program names every file that went into it,
# from which its package's Built-Using names the source packages it holds
# parts of (cmake/scripts/built-using.cmake, which debian/rules runs and
# tells where it has the map written). A dynamic program has none, and its
# package no Built-Using.
set(SUBSTRING_DEMO_LINK_MAP "${PROJECT_BINARY_DIR}/substring-demo.map"
    CACHE FILEPATH "Where the linker writes its map of the program, where it links it statically")
if(SUBSTRING_DEMO_LINKED_STATIC AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(substring-demo PRIVATE "LINKER:-Map=${SUBSTRING_DEMO_LINK_MAP}")
endif()

# The compiler's GNU triplet, which names the Debian architecture it builds
# for.
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine OUTPUT_VARIABLE substring_demo_triplet
                OUTPUT_STRIP_TRAILING_WHITESPACE)

file(
  CONFIGURE
  OUTPUT "${PROJECT_BINARY_DIR}/ArtefactsConfig.cmake"
  CONTENT
    [[# Written by configure for cmake/scripts/artefacts.cmake.
set(NAME "@PROJECT_NAME@")
set(VERSION "@PROJECT_VERSION@")
set(SOURCE_DATE_EPOCH "@SUBSTRING_DEMO_SOURCE_DATE_EPOCH@")
set(SOURCE_DIR "@PROJECT_SOURCE_DIR@")
set(BINARY_DIR "@PROJECT_BINARY_DIR@")
set(SYSTEM "@CMAKE_SYSTEM_NAME@-@CMAKE_SYSTEM_PROCESSOR@")
set(TRIPLET "@substring_demo_triplet@")
set(LINKED_STATIC "@SUBSTRING_DEMO_LINKED_STATIC@")
set(MAINTAINER "@SUBSTRING_DEMO_MAINTAINER@")
set(DESCRIPTION "@PROJECT_DESCRIPTION@")
set(ABOUT [==[@SUBSTRING_DEMO_ABOUT@]==])
]]
  @ONLY)

add_custom_target(
  source-archive
  COMMAND "${CMAKE_COMMAND}" -DCONFIG=${PROJECT_BINARY_DIR}/ArtefactsConfig.cmake -P
          "${PROJECT_SOURCE_DIR}/cmake/scripts/source-archive.cmake"
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  COMMENT "Making the source archive"
  VERBATIM USES_TERMINAL)
add_custom_target(
  artefacts
  COMMAND "${CMAKE_COMMAND}" -DCONFIG=${PROJECT_BINARY_DIR}/ArtefactsConfig.cmake -P
          "${PROJECT_SOURCE_DIR}/cmake/scripts/artefacts.cmake"
  DEPENDS substring-demo
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  COMMENT "Making the release's artefacts"
  VERBATIM USES_TERMINAL)
