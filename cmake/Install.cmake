# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Where an installation puts the program and its documentation: the manual
# page and the changelog, filled in here, and the copyright file
# (cmake/Copyright.cmake).
include(GNUInstallDirs)

# The maintainer: a neutral address in a domain reserved for examples, until
# the project has one of its own. The package's control file names it too
# (packaging/debian/control), which .ci/gates/package checks.
set(SUBSTRING_DEMO_MAINTAINER "substring-demo developers <substring-demo@example.org>"
    CACHE STRING "Maintainer named in the changelog and the copyright file")

# A Windows installation has no manual page or Unix layout: it is the
# folder of the release's zip (cmake/WindowsRelease.cmake).
if(WIN32)
  return()
endif()

configure_file(doc/substring-demo.1.in substring-demo.1 @ONLY)
configure_file(doc/changelog.in changelog @ONLY)

install(TARGETS substring-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/substring-demo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documentation directory is CMAKE_INSTALL_DOCDIR where the user gave it
# (GNUInstallDirs leaves its cache entry empty otherwise), and else the
# project's own, whatever a parent project that included GNUInstallDirs first
# made the variable's default.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(substring_demo_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
else()
  set(substring_demo_docdir "${CMAKE_INSTALL_DOCDIR}")
endif()
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog DESTINATION "${substring_demo_docdir}")
