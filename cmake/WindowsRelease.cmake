# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# A Windows build's installation and release. Installed, it is one folder:
# substring-demo.exe, LICENSE.txt, README.txt and COPYRIGHT.txt, each text
# with Windows' line ends (CRLF), and no manual page or Unix layout. The
# target `artefacts` makes the release from that installation with
# cmake/scripts/windows-zip.cmake: NAME-VERSION-Windows-x86_64.zip, holding
# the folder under its own name, and NAME_VERSION_windows-x86_64.sha256,
# which names it; both the same, byte for byte, whatever the build's path,
# time zone or umask.

# The linker's map names every library that went into the program, which
# COPYRIGHT.txt names with its licence; it is written afresh at each link.
set(substring_demo_link_map "${PROJECT_BINARY_DIR}/substring-demo.map")
target_link_options(substring-demo PRIVATE "LINKER:-Map=${substring_demo_link_map}")
add_custom_command(
  TARGET substring-demo
  POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -DMAP=${substring_demo_link_map} -DTEMPLATE=${PROJECT_SOURCE_DIR}/doc/COPYRIGHT.txt.in
          -DOUTPUT=${PROJECT_BINARY_DIR}/COPYRIGHT.txt -P "${PROJECT_SOURCE_DIR}/cmake/scripts/windows-copyright.cmake"
  COMMENT "Naming in COPYRIGHT.txt what the static link took in"
  VERBATIM)

configure_file(LICENSES/MIT.txt LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
# Its lines end in CRLF, as the template's do once configured.
list(JOIN SUBSTRING_DEMO_ABOUT "\r\n" substring_demo_about)
configure_file(doc/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS substring-demo RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/COPYRIGHT.txt
        DESTINATION .)

if(PROJECT_IS_TOP_LEVEL)
  find_program(SUBSTRING_DEMO_ZIP zip)
  if(NOT SUBSTRING_DEMO_ZIP)
    message(STATUS "substring-demo: the release's zip is made with zip (Debian package zip), which is not installed")
  endif()
  add_custom_target(
    artefacts
    COMMAND
      "${CMAKE_COMMAND}" -DZIP=${SUBSTRING_DEMO_ZIP} -DBINARY_DIR=${PROJECT_BINARY_DIR} -DNAME=${PROJECT_NAME}
      -DVERSION=${PROJECT_VERSION} -DSYSTEM=${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}
      -DSOURCE_DATE_EPOCH=${SUBSTRING_DEMO_SOURCE_DATE_EPOCH} -P "${PROJECT_SOURCE_DIR}/cmake/scripts/windows-zip.cmake"
    DEPENDS substring-demo
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    COMMENT "Making the release's zip"
    VERBATIM USES_TERMINAL)
endif()
