# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Makes the release in the build tree, as the target `artefacts` runs it once
# the program is built:
#   cmake -DCONFIG=BUILD/ArtefactsConfig.cmake -P cmake/scripts/artefacts.cmake
# CONFIG is what configure wrote down for it (cmake/Artefacts.cmake). Made,
# for the Debian architecture ARCH of the build's compiler:
#
#   NAME-VERSION.tar.gz             the source archive, under NAME-VERSION/
#                                   (source-archive.cmake)
#   NAME_VERSION.orig.tar.gz        the same bytes, as Debian names them
#   NAME_VERSION-1.dsc, NAME_VERSION-1.debian.tar.xz
#                                   the Debian source package
#   NAME_VERSION-1_ARCH.deb, NAME-dbgsym_VERSION-1_ARCH.deb
#                                   the package and its debug symbols
#   NAME_VERSION-1_ARCH.buildinfo, NAME_VERSION-1_ARCH.changes
#                                   dpkg-buildpackage's record of the build
#   NAME-VERSION-SYSTEM.tar.gz      the .deb's files, under NAME-VERSION-SYSTEM/
#   NAME_VERSION-1_ARCH.sha256      the SHA-256 of all but the record, as
#                                   sha256sum writes them: what a rebuild
#                                   must reproduce
#
# The source archive is unpacked, packaging/debian copied in as its debian/
# with a changelog (the project's, as version VERSION-1) and copyright file
# of the build's own, and dpkg-buildpackage builds it with the static
# profile (pkg.substring-demo.static) and nocheck (the suite runs in the
# project's own workflows). A port's build (a compiler for another
# architecture) is binary-only, with -a ARCH and the cross profile; the
# source package is the native build's. That serves a static port only: a
# dynamic one's Depends need the target's own libraries installed, which
# .ci/port-package provides in a chroot. dpkg-buildpackage runs in an
# environment of its own (env -i) and one job: PATH, HOME, LC_ALL=C.UTF-8 and
# SOURCE_DATE_EPOCH, the release's time stamp; dpkg puts the profile and
# DEB_BUILD_OPTIONS in the buildinfo's Environment, so nothing outside
# that record decides the bytes (no DPKG_DEB_* compressor variable, no
# CXXFLAGS). Every file's mode and time is set before dpkg-source packs it
# and, by debian/rules, before dpkg-deb does.
cmake_minimum_required(VERSION 3.25)
include("${CONFIG}")

# run(COMMAND...): runs one command (or a pipeline), failing the whole run
# if any part of it fails.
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
need(FIND find findutils)
need(SHA256SUM sha256sum coreutils)
need(DPKG_DEB dpkg-deb dpkg)
need(DPKG_ARCHITECTURE dpkg-architecture dpkg-dev)
need(DPKG_BUILDPACKAGE dpkg-buildpackage dpkg-dev)
need(DH dh debhelper)
# tar and gzip without the options a user's environment gives them.
set(TAR "${CMAKE_COMMAND}" -E env --unset=TAR_OPTIONS "${TAR}")
set(GZIP "${CMAKE_COMMAND}" -E env --unset=GZIP "${GZIP}")

# normalise(TREE): modes and times that say nothing of the build. Every
# time is set, not clamped, since a faked clock may have made them earlier.
function(normalise tree)
  run(COMMAND chmod -R u+rwX,go=rX,go-w "${tree}")
  run(COMMAND "${FIND}" "${tree}" -exec touch -h -d "@${SOURCE_DATE_EPOCH}" {} +)
endfunction()

# archive(DIRECTORY TOP OUTPUT): TOP, a directory in DIRECTORY, as the gzipped
# tarball OUTPUT, every member dated by --mtime, owned by root, in order of
# name.
function(archive directory top output)
  normalise("${directory}/${top}")
  run(COMMAND ${TAR} --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
              "--mtime=@${SOURCE_DATE_EPOCH}" -C "${directory}" "${top}"
      COMMAND ${GZIP} -9n
      OUTPUT_FILE "${output}")
endfunction()

set(stage "${BINARY_DIR}/artefacts-stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/home")

# The Debian architectures of the machine that builds and of the one the
# program is for, which a cross build tells apart by its compiler's triplet.
execute_process(COMMAND "${DPKG_ARCHITECTURE}" -qDEB_BUILD_ARCH OUTPUT_VARIABLE build_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${DPKG_ARCHITECTURE}" -t "${TRIPLET}" -qDEB_HOST_ARCH OUTPUT_VARIABLE host_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(debian_version "${VERSION}-1")
set(source_name "${NAME}-${VERSION}")
set(source "${source_name}.tar.gz")
set(orig "${NAME}_${VERSION}.orig.tar.gz")
set(record "${NAME}_${debian_version}_${host_arch}")
set(tarball_name "${NAME}-${VERSION}-${SYSTEM}")
set(tarball "${tarball_name}.tar.gz")
set(checksums "${record}.sha256")
file(GLOB old "${BINARY_DIR}/${NAME}[-_]*")
list(FILTER old INCLUDE REGEX "\\.(deb|dsc|tar\\.gz|tar\\.xz|buildinfo|changes|sha256)$")
if(old)
  file(REMOVE ${old})
endif()

include("${CMAKE_CURRENT_LIST_DIR}/source-archive.cmake")

# The Debian source tree: the source archive unpacked, debian/ added.
set(tree "${stage}/${source_name}")
run(COMMAND ${TAR} -xzf "${BINARY_DIR}/${source}" -C "${stage}")
file(COPY_FILE "${BINARY_DIR}/${source}" "${stage}/${orig}")
file(COPY "${tree}/packaging/debian" DESTINATION "${tree}")
# Debian's changelog of the package starts with this release: the project's
# latest entry, as version VERSION-1.
file(READ "${BINARY_DIR}/changelog" changelog)
string(REGEX MATCH "^[^\n]*\n(([ \t][^\n]*)?\n)*" changelog "${changelog}")
string(STRIP "${changelog}" changelog)
string(REGEX REPLACE "^${NAME} \\(${VERSION}\\)" "${NAME} (${debian_version})" changelog "${changelog}\n")
file(WRITE "${tree}/debian/changelog" "${changelog}")
file(COPY_FILE "${BINARY_DIR}/copyright" "${tree}/debian/copyright")
normalise("${tree}")

set(profiles nocheck pkg.${NAME}.static)
set(build_options "")
if(NOT host_arch STREQUAL build_arch AND NOT LINKED_STATIC)
  message(FATAL_ERROR "this port links dynamically, and dpkg-shlibdeps needs ${host_arch}'s own libraries installed "
                      "for its package's Depends; .ci/port-package ${host_arch} builds it in a chroot that has them")
elseif(NOT host_arch STREQUAL build_arch)
  list(PREPEND profiles cross)
  list(APPEND build_options -B "-a${host_arch}")
else()
  list(APPEND build_options --source-option=--threads-max=1)
endif()
list(JOIN profiles "," profiles)
execute_process(
  COMMAND env -i "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin" "HOME=${stage}/home" LC_ALL=C.UTF-8
      "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}" DEB_BUILD_OPTIONS=nocheck "${DPKG_BUILDPACKAGE}" -us -uc -j1
      "-P${profiles}" ${build_options}
    WORKING_DIRECTORY "${tree}"
    OUTPUT_FILE "${stage}/build.log"
    ERROR_FILE "${stage}/build.log"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(STRINGS "${stage}/build.log" lines)
  list(LENGTH lines count)
  if(count GREATER 40)
    math(EXPR first "${count} - 40")
    list(SUBLIST lines ${first} 40 lines)
  endif()
  list(JOIN lines "\n" lines)
  message(FATAL_ERROR "dpkg-buildpackage failed (${status}); the end of ${stage}/build.log:\n${lines}")
endif()

# What dpkg-buildpackage made, beside the tree.
file(GLOB made LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/${NAME}*_${debian_version}*"
     "${stage}/${orig}")
foreach(file IN LISTS made)
  file(RENAME "${stage}/${file}" "${BINARY_DIR}/${file}")
endforeach()

# The binary tarball: the .deb's files, /usr as the top directory.
set(deb "${record}.deb")
run(COMMAND "${DPKG_DEB}" -x "${BINARY_DIR}/${deb}" "${stage}/deb")
file(RENAME "${stage}/deb/usr" "${stage}/${tarball_name}")
archive("${stage}" "${tarball_name}" "${BINARY_DIR}/${tarball}")

# The checksum file: everything a user downloads but the record of the
# build, which names its date.
list(FILTER made EXCLUDE REGEX "\\.(buildinfo|changes)$")
set(artefacts ${made} "${tarball}" "${source}")
list(REMOVE_DUPLICATES artefacts)
list(SORT artefacts)
run(COMMAND "${SHA256SUM}" ${artefacts} WORKING_DIRECTORY "${BINARY_DIR}" OUTPUT_FILE "${BINARY_DIR}/${checksums}")
file(REMOVE_RECURSE "${stage}")
message(STATUS "The release, in ${BINARY_DIR}:")
foreach(artefact IN LISTS artefacts)
  message(STATUS "  ${artefact}")
endforeach()
