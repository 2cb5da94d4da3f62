# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Run by CPack once it has made a package. A Debian package is an ar archive
# of three members, and CPack gives each member the mode that its own umask
# gave the file; here each is set to 0644, as dpkg-deb writes them, so that
# the package is the same whatever the umask of the build (as Debian's
# strip-nondeterminism does for the same reason). The ar format keeps a
# member's mode as octal text at a fixed place in the member's 60-byte
# header, so only those bytes change.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${mode_file}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${package}" size)
  set(offset 8) # past the archive's magic, "!<arch>\n"
  while(offset LESS size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 58 2 header_end)
    if(NOT header_end STREQUAL "`\n")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_offset "${offset} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 "seek=${mode_offset}" conv=notrunc status=none
                    INPUT_FILE "${mode_file}" COMMAND_ERROR_IS_FATAL ANY)
    # Members are padded to an even length.
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
file(REMOVE "${mode_file}")
