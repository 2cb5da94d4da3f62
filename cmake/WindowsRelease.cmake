# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_windows_release(TARGET): a Windows build's installation and
# release of the program TARGET, in place of cmake/Install.cmake's and
# cmake/Artefacts.cmake's. Installed, it is one folder: substring-demo.exe,
# LICENSE.txt, README.txt and COPYRIGHT.txt, each text with Windows' line
# ends (CRLF), and no manual page or Unix layout. The target `artefacts`
# (where the project is the top-level one) makes the release from that
# installation with cmake/scripts/windows-zip.cmake:
# NAME-VERSION-Windows-x86_64.zip, holding the folder under its own name,
# and NAME_VERSION_windows-x86_64.sha256, which names it; both the same,
# byte for byte, whatever the build's path, time zone or umask. Beside them
# it writes, with cmake/scripts/windows-toolchain.cmake,
# NAME_VERSION_windows-x86_64.toolchain, the record of the toolchain's
# packages that fix those bytes.
include_guard(GLOBAL)
include(CheckLinkerFlag)
# The release's time stamp, SUBSTRING_DEMO_SOURCE_DATE_EPOCH.
include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
# The program's version resource and image version, and the project's
# copyright notice (SUBSTRING_DEMO_COPYRIGHT_NOTICE).
include(${CMAKE_CURRENT_LIST_DIR}/WindowsResource.cmake)
# Where the linker writes its map, SUBSTRING_DEMO_LINK_MAP.
include(${CMAKE_CURRENT_LIST_DIR}/StaticLink.cmake)

function(substring_demo_windows_release target)
  substring_demo_version_resource(${target})

  # The program is stripped as it is linked, but in a build that asks for
  # debugging information (Debug, RelWithDebInfo): the runtime's libraries
  # bring their own (nine .debug_* sections and some 15,000 symbols, more
  # than half of the file), and the program's own code has none in an
  # optimised build. Stripping at the link, rather than in the release's copy
  # alone, keeps the program that the suite and the gates run the very file
  # that the zip holds, and needs no strip tool whose output would have to be
  # shown reproducible too.
  check_linker_flag(CXX "LINKER:--strip-all" SUBSTRING_DEMO_HAVE_STRIP_ALL)
  if(SUBSTRING_DEMO_HAVE_STRIP_ALL)
    target_link_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:LINKER:--strip-all>")
  else()
    message(STATUS "substring-demo: the linker does not take --strip-all, so the program keeps its symbols")
  endif()

  # The release's names, which README.txt gives and the zip's script makes.
  set(substring_demo_release "${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" substring_demo_system)
  set(substring_demo_release_records "${PROJECT_NAME}_${PROJECT_VERSION}_${substring_demo_system}")
  set(substring_demo_zip "${substring_demo_release}.zip")
  set(substring_demo_checksums "${substring_demo_release_records}.sha256")
  set(substring_demo_toolchain_record "${substring_demo_release_records}.toolchain")

  # The linker's map names every library that went into the program, which
  # COPYRIGHT.txt names with its notices and licence texts; both are made
  # afresh at each link, and COPYRIGHT.txt again when what it is made from
  # changes.
  target_link_options(${target} PRIVATE "LINKER:-Map=${SUBSTRING_DEMO_LINK_MAP}")
  file(GLOB substring_demo_notices CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/doc/windows-licences/COPYING.*")
  set(substring_demo_copyright_script "${PROJECT_SOURCE_DIR}/cmake/scripts/windows-copyright.cmake")
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/COPYRIGHT.txt
    COMMAND
      "${CMAKE_COMMAND}" -DMAP=${SUBSTRING_DEMO_LINK_MAP} -DTEMPLATE=${PROJECT_SOURCE_DIR}/doc/COPYRIGHT.txt.in
      -DNOTICES=${PROJECT_SOURCE_DIR}/doc/windows-licences "-DCOPYRIGHT_NOTICE=${SUBSTRING_DEMO_COPYRIGHT_NOTICE}"
      -DOUTPUT=${PROJECT_BINARY_DIR}/COPYRIGHT.txt -P "${substring_demo_copyright_script}"
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/doc/COPYRIGHT.txt.in ${substring_demo_notices}
            ${substring_demo_copyright_script}
    COMMENT "Naming in COPYRIGHT.txt what the static link took in, with its notices"
    VERBATIM)
  add_custom_target(substring_demo_copyright ALL DEPENDS ${PROJECT_BINARY_DIR}/COPYRIGHT.txt)

  configure_file("${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
  # Its lines end in CRLF, as the template's do once configured.
  list(JOIN SUBSTRING_DEMO_ABOUT "\r\n" substring_demo_about)
  configure_file("${PROJECT_SOURCE_DIR}/doc/README.txt.in" "${PROJECT_BINARY_DIR}/README.txt" @ONLY NEWLINE_STYLE CRLF)

  install(TARGETS ${target} RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/COPYRIGHT.txt
          DESTINATION .)

  if(PROJECT_IS_TOP_LEVEL)
    find_program(SUBSTRING_DEMO_ZIP zip)
    if(NOT SUBSTRING_DEMO_ZIP)
      message(STATUS "substring-demo: the release's zip is made with zip (Debian package zip), which is not installed")
    endif()
    # The programs that made the program's bytes, as the compiler names them,
    # for the toolchain record.
    set(substring_demo_tools "${CMAKE_CXX_COMPILER}" "${CMAKE_RC_COMPILER}")
    foreach(tool cc1plus as ld)
      execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-prog-name=${tool} OUTPUT_VARIABLE path
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      list(APPEND substring_demo_tools "${path}")
    endforeach()
    list(JOIN substring_demo_tools "|" substring_demo_tools)
    add_custom_target(
      artefacts
      COMMAND
        "${CMAKE_COMMAND}" -DZIP=${SUBSTRING_DEMO_ZIP} -DBINARY_DIR=${PROJECT_BINARY_DIR} -DFOLDER=${substring_demo_release}
        -DCHECKSUMS=${substring_demo_checksums} -DSOURCE_DATE_EPOCH=${SUBSTRING_DEMO_SOURCE_DATE_EPOCH} -P
        "${PROJECT_SOURCE_DIR}/cmake/scripts/windows-zip.cmake"
      COMMAND
        "${CMAKE_COMMAND}" "-DTOOLS=${substring_demo_tools}|${SUBSTRING_DEMO_ZIP}"
        -DCOMPILER=${CMAKE_CXX_COMPILER} -DSOURCE=${PROJECT_SOURCE_DIR}/src/main.cpp -DMAP=${SUBSTRING_DEMO_LINK_MAP}
        -DNAME=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION} -DZIP_NAME=${substring_demo_zip}
        -DOUTPUT=${PROJECT_BINARY_DIR}/${substring_demo_toolchain_record} -P
        "${PROJECT_SOURCE_DIR}/cmake/scripts/windows-toolchain.cmake"
      DEPENDS ${target} substring_demo_copyright
      WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
      COMMENT "Making the release's zip and its toolchain record"
      VERBATIM USES_TERMINAL)
  endif()
endfunction()
