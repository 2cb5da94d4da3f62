# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Where an installation puts the program and its documentation: the manual
# page and the changelog, filled in here, and the copyright file
# (cmake/Copyright.cmake).
include(GNUInstallDirs)

# The maintainer is the packaging's (cmake/DebianControl.cmake).
set(SUBSTRING_DEMO_MAINTAINER "${SUBSTRING_DEMO_CONTROL_MAINTAINER}"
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
# The documentation directory is the project's own, whatever a parent project
# that included GNUInstallDirs first made CMAKE_INSTALL_DOCDIR.
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
