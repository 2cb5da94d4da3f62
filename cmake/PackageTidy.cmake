# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Run by CPack between staging and packaging, in each package's staging tree.
#
# In every package, the modes are made independent of the umask and of how
# the files were checked out: directories and executable files 0755, other
# files 0644.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
  elseif(NOT IS_SYMLINK "${path}")
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
    if(not_executable EQUAL 0)
      file(CHMOD "${path}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
           WORLD_EXECUTE)
    else()
      file(CHMOD "${path}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endif()
endforeach()

# In the Debian package only, it does what Debian's own tools do for a
# package: drops the compiler's .comment section from the stripped program,
# and gzips the manual page and the changelog with no name or time stamp in
# them.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

if(CPACK_SUBSTRING_DEMO_OBJCOPY)
  execute_process(COMMAND "${CPACK_SUBSTRING_DEMO_OBJCOPY}" --remove-section=.comment
                          "${root}/${CPACK_SUBSTRING_DEMO_PROGRAM}" COMMAND_ERROR_IS_FATAL ANY)
endif()

find_program(GZIP gzip REQUIRED)
foreach(relative IN LISTS CPACK_SUBSTRING_DEMO_COMPRESS)
  execute_process(COMMAND "${GZIP}" -9n "${root}/${relative}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
