# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The buildinfo, one build's record, written by dpkg-genbuildinfo. Included by artefacts.cmake, after the
# names and tools are set.

# The buildinfo file, written by dpkg-genbuildinfo from the staged debian/:
# the checksums of every artefact that debian/files lists (the .deb, which
# dpkg-gencontrol put there, and the tarballs, added here), the installed
# packages that the control file's Build-Depends names, with the essential
# and build-essential ones and all that they depend on, and the environment
# variables of dpkg's list that decide the bytes: the compiler and linker
# flags as configure took them (CXXFLAGS, LDFLAGS, which a build step's
# environment does not change) and the release's time stamp.
foreach(artefact IN ITEMS "${tarball}" "${source}")
  run(COMMAND "${DPKG_DISTADDFILE}" -fdebian/files "${artefact}" "${SECTION}" "${PRIORITY}"
      WORKING_DIRECTORY "${stage}/deb")
endforeach()
run(COMMAND
      "${CMAKE_COMMAND}" -E env "DEB_HOST_ARCH=${host_arch}" "CXXFLAGS=${CXX_FLAGS}" "LDFLAGS=${LINKER_FLAGS}"
      "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}" "${DPKG_GENBUILDINFO}" --build=any -fdebian/files "-u${BINARY_DIR}"
      "-O${BINARY_DIR}/${buildinfo}"
    WORKING_DIRECTORY "${stage}/deb")

