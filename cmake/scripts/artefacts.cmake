# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Makes the release's artefacts in the build tree, as the target `artefacts`
# runs it once the program is built:
#   cmake -DCONFIG=BUILD/ArtefactsConfig.cmake -P cmake/scripts/artefacts.cmake
# CONFIG is what configure wrote down for it (cmake/Artefacts.cmake). The
# scripts of this directory named for them make the first four, in turn, and
# this one the checksum file:
#
#   NAME-VERSION-SYSTEM.tar.gz   the installed files, under NAME-VERSION-SYSTEM/
#   NAME_VERSION_ARCH.deb        the Debian package
#   NAME-VERSION.tar.gz          the source archive, under NAME-VERSION/
#   NAME_VERSION_ARCH.buildinfo  what built them, written by dpkg-genbuildinfo
#   NAME_VERSION_ARCH.sha256     the SHA-256 of the first three, as sha256sum
#                                writes them: what a rebuild must reproduce
#
# A build with a tag of its own (libcxx, for libc++) has it in every name but
# the source archive's, which is the same whatever builds it: NAME-VERSION-
# SYSTEM-TAG.tar.gz, NAME_VERSION+TAG_ARCH.deb (dpkg's tools read the part
# after the last "_" as the architecture), NAME_VERSION_ARCH-TAG.buildinfo
# and NAME_VERSION_ARCH-TAG.sha256.
#
# Nothing in them comes from the build machine's file system, clock or user,
# nor from the environment beyond what the buildinfo records: each tree is
# staged, every mode set to 0755 (directories and executables) or 0644, and
# archived with every time the release's, the owner root, the members in
# order of name, and no name or time in the gzip header; tar and gzip run
# without the variables that add options to them (TAR_OPTIONS, GZIP).
cmake_minimum_required(VERSION 3.25)
include("${CONFIG}")
include("${CMAKE_CURRENT_LIST_DIR}/artefact-tools.cmake")

set(stage "${BINARY_DIR}/artefacts-stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")

# The Debian architectures of the machine that builds and of the one the
# program is for, which a cross build tells apart by its compiler's triplet.
execute_process(COMMAND "${DPKG_ARCHITECTURE}" -qDEB_BUILD_ARCH OUTPUT_VARIABLE build_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(host_arch "${build_arch}")
if(TRIPLET)
  execute_process(COMMAND "${DPKG_ARCHITECTURE}" -t "${TRIPLET}" -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE host_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

set(tarball_name "${NAME}-${VERSION}-${SYSTEM}")
set(source_name "${NAME}-${VERSION}")
set(deb "${NAME}_${VERSION}_${host_arch}.deb")
set(record "${NAME}_${VERSION}_${host_arch}")
if(TAG)
  string(APPEND tarball_name "-${TAG}")
  set(deb "${NAME}_${VERSION}+${TAG}_${host_arch}.deb")
  string(APPEND record "-${TAG}")
endif()
set(tarball "${tarball_name}.tar.gz")
set(source "${source_name}.tar.gz")
set(buildinfo "${record}.buildinfo")
set(checksums "${record}.sha256")
file(REMOVE "${BINARY_DIR}/${deb}" "${BINARY_DIR}/${tarball}" "${BINARY_DIR}/${source}" "${BINARY_DIR}/${buildinfo}"
     "${BINARY_DIR}/${checksums}")

include("${CMAKE_CURRENT_LIST_DIR}/binary-tarball.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source-archive.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/debian-package.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/buildinfo.cmake")

# The checksum file: what a rebuild must reproduce.
set(artefacts "${deb}" "${tarball}" "${source}")
run(COMMAND "${SHA256SUM}" ${artefacts} WORKING_DIRECTORY "${BINARY_DIR}"
    OUTPUT_FILE "${BINARY_DIR}/${checksums}")
file(REMOVE_RECURSE "${stage}")
message(STATUS "The release, in ${BINARY_DIR}:")
foreach(artefact IN LISTS artefacts buildinfo checksums)
  message(STATUS "  ${artefact}")
endforeach()
