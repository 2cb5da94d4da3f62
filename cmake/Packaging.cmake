# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Packages made from the install rules, a tarball and a Debian package, and
# a source archive of the source tree. All are reproducible: the same source
# gives the same bytes whoever builds it, wherever and whenever.
set(CPACK_PACKAGE_NAME substring-demo)
set(CPACK_PACKAGE_VENDOR "the substring-demo developers")
set(CPACK_PACKAGE_CONTACT "${SUBSTRING_DEMO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)
# The binary tarball's name says its system and architecture:
# substring-demo-1.0.1-Linux-x86_64.tar.gz.
set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")

# The source archive, substring-demo-1.0.1.tar.gz: the source tree without
# git's own files, build trees or a user's own presets.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/CMakeUserPresets\\\\.json$")

# Every file in a package is dated by the release's time stamp, which CPack
# takes from SOURCE_DATE_EPOCH; the project's config sets that where the
# environment does not.
set(CPACK_SUBSTRING_DEMO_SOURCE_DATE_EPOCH "${SUBSTRING_DEMO_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUBSTRING_DEMO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; this is the extended description. CPack
# does not keep double quotes here, so the sentence is quoted with single ones.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "substring-demo takes two substrings out of the sentence 'The airplane
landed on time.' and writes them on two lines, 'plane' and 'plane landed
on time.'. A failed write to standard output is reported on standard
error with exit status 1.")
# A static program needs no shared library, so it has no dependencies to find.
if(NOT SUBSTRING_DEMO_LINKED_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Debian packages carry a Built-Using field naming the source packages that
# a static program holds parts of; CPack has no way to write that field, so
# the README says what the package would name.

# The staged files' modes are made the same for every build, and for the
# Debian package they are tidied as Debian's own tools would, by a script
# run in each package's staging tree.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageTidy.cmake)
# The Debian package's own members are given modes that do not depend on
# the umask either, once CPack has made it.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageFinish.cmake)
set(CPACK_SUBSTRING_DEMO_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_SUBSTRING_DEMO_PROGRAM "${CMAKE_INSTALL_BINDIR}/substring-demo")
set(CPACK_SUBSTRING_DEMO_COMPRESS "${CMAKE_INSTALL_MANDIR}/man1/substring-demo.1;${CMAKE_INSTALL_DOCDIR}/changelog")

include(CPack)
