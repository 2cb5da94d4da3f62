# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# What the scripts that make the release's artefacts share: running a
# command, finding a tool, and staging, installing and archiving a tree.
# Included by artefacts.cmake.

# run(COMMAND...): runs one command (or a pipeline, with more COMMAND
# words), failing the whole run if any part of it fails.
function(run)
  execute_process(${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# need(VARIABLE COMMAND PACKAGE): the path of COMMAND, or a failure naming
# the Debian package that has it.
function(need variable command package)
  find_program(${variable} ${command} NO_CACHE)
  if(NOT ${variable})
    message(FATAL_ERROR "the release needs ${command} (Debian package ${package})")
  endif()
  set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()

need(TAR tar tar)
need(GZIP gzip gzip)
need(CHMOD chmod coreutils)
need(FIND find findutils)
need(TOUCH touch coreutils)
need(MD5SUM md5sum coreutils)
need(SHA256SUM sha256sum coreutils)
need(DPKG_DEB dpkg-deb dpkg)
need(DPKG_QUERY dpkg-query dpkg)
need(DPKG_ARCHITECTURE dpkg-architecture dpkg-dev)
need(DPKG_GENCONTROL dpkg-gencontrol dpkg-dev)
need(DPKG_DISTADDFILE dpkg-distaddfile dpkg-dev)
need(DPKG_GENBUILDINFO dpkg-genbuildinfo dpkg-dev)
# tar and gzip without the options a user's environment gives them.
set(TAR "${CMAKE_COMMAND}" -E env --unset=TAR_OPTIONS "${TAR}")
set(GZIP "${CMAKE_COMMAND}" -E env --unset=GZIP "${GZIP}")
if(NOT LINKED_STATIC)
  need(DPKG_SHLIBDEPS dpkg-shlibdeps dpkg-dev)
endif()

# normalise(TREE): modes and times that say nothing of the build.
function(normalise tree)
  run(COMMAND "${CHMOD}" -R u=rwX,go=rX "${tree}")
  run(COMMAND "${FIND}" "${tree}" -exec "${TOUCH}" -h -d "@${SOURCE_DATE_EPOCH}" {} +)
endfunction()

# archive(DIRECTORY TOP OUTPUT): TOP, a directory in DIRECTORY, as the gzipped
# tarball OUTPUT. Every member is dated by --mtime, not by what tar reads of
# the file, which a faked clock (faketime) may fake too.
function(archive directory top output)
  normalise("${directory}/${top}")
  run(COMMAND ${TAR} --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
              "--mtime=@${SOURCE_DATE_EPOCH}" -C "${directory}" "${top}"
      COMMAND ${GZIP} -9n
      OUTPUT_FILE "${output}")
endfunction()

# install_to(DESTDIR PREFIX): the stripped install, as a user would make it.
# The build tree's install_manifest.txt is the list of what the user's own
# last install put where, by which it can be removed; a staged install would
# overwrite it, so it is put back as it was, or removed if there was none.
function(install_to destdir prefix)
  set(manifest "${BINARY_DIR}/install_manifest.txt")
  set(kept "${stage}/install_manifest.txt")
  file(REMOVE "${kept}")
  if(EXISTS "${manifest}")
    file(COPY_FILE "${manifest}" "${kept}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}" "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix
            "${prefix}" --strip
    OUTPUT_QUIET
    RESULT_VARIABLE status)
  if(EXISTS "${kept}")
    file(RENAME "${kept}" "${manifest}")
  else()
    file(REMOVE "${manifest}")
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the staged install into ${destdir}${prefix} failed (${status})")
  endif()
  # The compiler's note of its own version is no part of the program.
  if(OBJCOPY)
    run(COMMAND "${OBJCOPY}" --remove-section=.comment "${destdir}${prefix}/${PROGRAM}")
  endif()
endfunction()

