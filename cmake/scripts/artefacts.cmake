# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Makes the release in the build tree, as the target `artefacts` runs it once
# the program is built:
#   cmake -DRECORD=BUILD/substring-demo-record.cmake -P cmake/scripts/artefacts.cmake
# RECORD is the build's record of what configure decided (cmake/Record.cmake):
# the project's name, version and time stamp, the trees, the target's system
# and triplet, and whether the program is linked statically. Made,
# for the Debian architecture ARCH of the build's compiler, where DEBVER is
# the packaging's version (the latest entry of packaging/debian/changelog,
# VERSION-1) marked with the Debian release NN that this runs on, as
# DEBVER~debNN, so that each release's packages have names of their own:
#
#   NAME-VERSION.tar.gz             the source archive, under NAME-VERSION/
#                                   (source-archive.cmake, which makes it
#                                   first, with no Debian tool)
#   NAME_VERSION.orig.tar.gz        the same bytes, as Debian names them
#   NAME_DEBVER~debNN.dsc, NAME_DEBVER~debNN.debian.tar.xz
#                                   the Debian source package
#   NAME_DEBVER~debNN_ARCH.deb, NAME-dbgsym_DEBVER~debNN_ARCH.deb
#                                   the package and its debug symbols
#   NAME_DEBVER~debNN_ARCH.buildinfo, NAME_DEBVER~debNN_ARCH.changes
#                                   dpkg-buildpackage's record of the build
#   NAME-VERSION-SYSTEM.tar.gz      the .deb's files, under NAME-VERSION-SYSTEM/
#   NAME_DEBVER~debNN_ARCH.sha256   the SHA-256 of all but the record, as
#                                   sha256sum writes them: what a rebuild
#                                   must reproduce
#
# The source archive is unpacked and packaging/debian copied in as its
# debian/, as it stands but for the version of its changelog's latest entry,
# which gets the ~debNN, and that entry's distribution, which becomes this
# Debian release's suite unless it is UNRELEASED. dpkg-buildpackage builds it
# with the static profile (the record's STATIC_PROFILE) and nocheck (the suite
# runs in the project's own workflows). A port's build (a compiler for
# another architecture) is binary-only, with -a ARCH and the cross profile;
# the source package is the native build's. That serves a static port only: a
# dynamic one's Depends need the target's own libraries installed, which
# .ci/port-package provides in a chroot. dpkg-buildpackage runs in an
# environment of its own (env -i) and one job: PATH, HOME, LC_ALL=C.UTF-8 and
# SOURCE_DATE_EPOCH, the release's time stamp; dpkg puts the profile and
# DEB_BUILD_OPTIONS in the buildinfo's Environment, so nothing outside
# that record decides the bytes (debian/rules fixes dpkg-deb's compression
# too, whatever DPKG_DEB_* says). Every file's mode and time is set before
# dpkg-source packs it and, by debian/rules, before dpkg-deb does.
cmake_minimum_required(VERSION 3.25)

# The source archive, made first, from the record; and the functions run,
# need, normalise and archive.
include("${CMAKE_CURRENT_LIST_DIR}/source-archive.cmake")
foreach(key TRIPLET SYSTEM LINKED_STATIC STATIC_PROFILE)
  if(NOT DEFINED ${key})
    message(FATAL_ERROR "artefacts.cmake: ${RECORD} records no ${key}")
  endif()
endforeach()

# Every other artefact of an earlier run goes.
file(GLOB old "${BINARY_DIR}/${NAME}[-_]*")
list(FILTER old INCLUDE REGEX "\\.(deb|dsc|tar\\.gz|tar\\.xz|buildinfo|changes|sha256)$")
list(REMOVE_ITEM old "${BINARY_DIR}/${source}")
if(old)
  file(REMOVE ${old})
endif()

need(SHA256SUM sha256sum coreutils)
need(DPKG_DEB dpkg-deb dpkg)
need(DPKG_ARCHITECTURE dpkg-architecture dpkg-dev)
need(DPKG_BUILDPACKAGE dpkg-buildpackage dpkg-dev)
need(DPKG_PARSECHANGELOG dpkg-parsechangelog dpkg-dev)
need(DH dh debhelper)

set(stage "${BINARY_DIR}/artefacts-stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/home")

# The Debian architectures of the machine that builds and of the one the
# program is for, which a cross build tells apart by its compiler's triplet.
execute_process(COMMAND "${DPKG_ARCHITECTURE}" -qDEB_BUILD_ARCH OUTPUT_VARIABLE build_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${DPKG_ARCHITECTURE}" -t "${TRIPLET}" -qDEB_HOST_ARCH OUTPUT_VARIABLE host_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)

# The Debian release this runs on, as /etc/os-release names it: its major
# version, which the packages' version carries, and its suite.
cmake_host_system_information(RESULT os QUERY DISTRIB_INFO)
if(NOT os_ID STREQUAL "debian" OR NOT os_VERSION_ID MATCHES "^[0-9]+$" OR NOT os_VERSION_CODENAME MATCHES "^[a-z]+$")
  message(FATAL_ERROR "the release's packages are made on a Debian release, whose major version their version "
                      "carries (VERSION-1~debNN), but /etc/os-release names ID \"${os_ID}\", VERSION_ID "
                      "\"${os_VERSION_ID}\" and VERSION_CODENAME \"${os_VERSION_CODENAME}\"")
endif()

set(orig "${NAME}_${VERSION}.orig.tar.gz")
set(tarball_name "${NAME}-${VERSION}-${SYSTEM}")
set(tarball "${tarball_name}.tar.gz")

# The Debian source tree: the source archive unpacked, debian/ added.
set(tree "${stage}/${source_name}")
run(COMMAND ${TAR} -xzf "${BINARY_DIR}/${source}" -C "${stage}")
file(COPY_FILE "${BINARY_DIR}/${source}" "${stage}/${orig}")
file(COPY "${tree}/packaging/debian" DESTINATION "${tree}")
# The packaging's version is the project's, with a Debian revision
# (.ci/gates/versions checks that the two agree); its packages made here
# carry this Debian release in it as well.
foreach(field Version Distribution)
  execute_process(COMMAND "${DPKG_PARSECHANGELOG}" -l "${tree}/debian/changelog" -S${field} OUTPUT_VARIABLE packaging_${field}
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(REPLACE "." "\\." version_regex "${VERSION}")
if(NOT packaging_Version MATCHES "^${version_regex}-[0-9A-Za-z.+]+$")
  message(FATAL_ERROR "packaging/debian/changelog's latest entry is version ${packaging_Version}, where the "
                      "project is version ${VERSION}: it needs an entry for ${VERSION}-1")
endif()
set(debian_version "${packaging_Version}~deb${os_VERSION_ID}")
set(distribution "${os_VERSION_CODENAME}")
if(packaging_Distribution STREQUAL "UNRELEASED")
  set(distribution UNRELEASED)
endif()
file(READ "${tree}/debian/changelog" changelog)
string(REGEX REPLACE "^${NAME} \\([^)]*\\) [^;]*;" "${NAME} (${debian_version}) ${distribution};" changelog "${changelog}")
file(WRITE "${tree}/debian/changelog" "${changelog}")
normalise("${tree}")
set(record "${NAME}_${debian_version}_${host_arch}")
set(checksums "${record}.sha256")

set(profiles nocheck ${STATIC_PROFILE})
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
