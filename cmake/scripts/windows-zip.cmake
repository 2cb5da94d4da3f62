# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# cmake -DZIP=PROGRAM -DBINARY_DIR=DIR -DFOLDER=NAME -DCHECKSUMS=FILE
#       -DSOURCE_DATE_EPOCH=SECONDS -P windows-zip.cmake:
# the release of the Windows build in DIR, made there:
#
#   NAME.zip    the installation, under the folder NAME/
#   FILE        its SHA-256, as sha256sum prints it
#
# The zip's bytes depend on nothing but the files: they are copied into a
# fresh folder as the install rules lay them out, given fixed modes (0755
# for the program, 0644 for the texts) and the release's time stamp, and
# zipped by name in a fixed order, with no directory entries, no extra
# fields (zip -X: no owner, no Unix times) and the time zone UTC, since a
# zip's times are local times.
foreach(variable ZIP BINARY_DIR FOLDER CHECKSUMS SOURCE_DATE_EPOCH)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "windows-zip.cmake: ${variable} is not given")
  endif()
endforeach()
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "windows-zip.cmake: the zip is made with zip (Debian package zip), which is not installed")
endif()

set(folder "${FOLDER}")
set(zip "${folder}.zip")
set(checksums "${CHECKSUMS}")
set(stage "${BINARY_DIR}/windows-zip")
file(REMOVE_RECURSE "${stage}")
file(REMOVE "${BINARY_DIR}/${zip}" "${BINARY_DIR}/${checksums}")
# The installed files, taken from the build tree as the install rules take
# them (cmake --install would write over a user's install manifest there).
set(members COPYRIGHT.txt LICENSE.txt README.txt substring-demo.exe)
file(MAKE_DIRECTORY "${stage}/${folder}")
foreach(member IN LISTS members)
  file(COPY_FILE "${BINARY_DIR}/${member}" "${stage}/${folder}/${member}" RESULT copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR "windows-zip.cmake: ${BINARY_DIR}/${member}: ${copied}")
  endif()
endforeach()
set(paths "")
foreach(member IN LISTS members)
  set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(member MATCHES "\\.exe$")
    list(APPEND permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  file(CHMOD "${stage}/${folder}/${member}" PERMISSIONS ${permissions})
  list(APPEND paths "${folder}/${member}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC touch -d "@${SOURCE_DATE_EPOCH}" ${paths}
                WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP}" -q -X -D "${BINARY_DIR}/${zip}" ${paths}
                WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 "${BINARY_DIR}/${zip}" sum)
file(WRITE "${BINARY_DIR}/${checksums}" "${sum}  ${zip}\n")
file(REMOVE_RECURSE "${stage}")
message(STATUS "Made ${zip} and ${checksums}")
