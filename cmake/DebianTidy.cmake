# Run by CPack between staging and packaging. In the Debian package only, it
# does what Debian's own tools do for a package: drops the compiler's
# .comment section from the stripped program, and gzips the manual page and
# the changelog with no name or time stamp in them.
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
