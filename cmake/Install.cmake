# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_install(TARGET): where an installation puts the program
# TARGET and its documentation: the manual page, dated by the release
# (cmake/Release.cmake), the changelog, whose trailers name the maintainer,
# both filled in here, and the copyright file (cmake/Copyright.cmake). A
# Windows installation has no manual page or Unix layout: it is the folder
# of the release's zip (cmake/WindowsRelease.cmake), and this is not called.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)

function(substring_demo_install target)
  configure_file("${PROJECT_SOURCE_DIR}/doc/substring-demo.1.in" "${PROJECT_BINARY_DIR}/substring-demo.1" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/doc/changelog.in" "${PROJECT_BINARY_DIR}/changelog" @ONLY)
  substring_demo_copyright("${PROJECT_BINARY_DIR}/copyright")

  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${PROJECT_BINARY_DIR}/substring-demo.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The documentation directory is CMAKE_INSTALL_DOCDIR where the user gave
  # it (GNUInstallDirs leaves its cache entry empty otherwise), and else the
  # project's own, whatever a parent project that included GNUInstallDirs
  # first made the variable's default.
  if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  else()
    set(docdir "${CMAKE_INSTALL_DOCDIR}")
  endif()
  install(FILES "${PROJECT_BINARY_DIR}/copyright" "${PROJECT_BINARY_DIR}/changelog" DESTINATION "${docdir}")
endfunction()
