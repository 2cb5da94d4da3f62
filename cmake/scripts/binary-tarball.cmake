# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The binary tarball: the stripped install, under NAME-VERSION-SYSTEM/. Included by artefacts.cmake, after the
# names and tools are set.

# The binary tarball.
install_to("" "${stage}/tarball/${tarball_name}")
archive("${stage}/tarball" "${tarball_name}" "${BINARY_DIR}/${tarball}")

