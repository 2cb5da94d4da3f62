# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_artefacts(TARGET): the release of the program TARGET, made
# by the target `artefacts` in the build tree: the source archive, and from
# it, with packaging/debian as its debian/, dpkg-buildpackage's Debian source
# package, .deb, .buildinfo and .changes, a binary tarball of the .deb's
# files, and a checksum file; and the source archive alone, made by the
# target `source-archive`, which needs no Debian tool. At build time they run
# cmake/scripts/artefacts.cmake and cmake/scripts/source-archive.cmake,
# which read what they are made from in the build's record
# (cmake/Record.cmake). CMakeLists.txt calls it for a Linux build of the
# top-level project alone; a Windows build's release is its zip
# (cmake/WindowsRelease.cmake).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Record.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/StaticLink.cmake)

function(substring_demo_artefacts target)
  # The linker's map of a static program names every file that went into it,
  # from which its package's Built-Using names the source packages it holds
  # parts of (cmake/scripts/built-using.cmake, which debian/rules runs and
  # tells where it has the map written, SUBSTRING_DEMO_LINK_MAP). A dynamic
  # program has none, and its package no Built-Using.
  if(SUBSTRING_DEMO_LINKED_STATIC AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE "LINKER:-Map=${SUBSTRING_DEMO_LINK_MAP}")
  endif()

  add_custom_target(
    source-archive
    COMMAND "${CMAKE_COMMAND}" -DRECORD=${SUBSTRING_DEMO_RECORD} -P
            "${PROJECT_SOURCE_DIR}/cmake/scripts/source-archive.cmake"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    COMMENT "Making the source archive"
    VERBATIM USES_TERMINAL)
  add_custom_target(
    artefacts
    COMMAND "${CMAKE_COMMAND}" -DRECORD=${SUBSTRING_DEMO_RECORD} -P "${PROJECT_SOURCE_DIR}/cmake/scripts/artefacts.cmake"
    DEPENDS ${target}
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    COMMENT "Making the release's artefacts"
    VERBATIM USES_TERMINAL)
endfunction()
