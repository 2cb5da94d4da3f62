# Packages made from the install rules: a tarball and a Debian package.
set(CPACK_PACKAGE_NAME substring-demo)
set(CPACK_PACKAGE_VENDOR "the substring-demo developers")
set(CPACK_PACKAGE_CONTACT "${SUBSTRING_DEMO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)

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

# What Debian's tools would do to the staged files, done by a pre-build
# script in the Debian package's staging tree only.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianTidy.cmake)
set(CPACK_SUBSTRING_DEMO_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_SUBSTRING_DEMO_PROGRAM "${CMAKE_INSTALL_BINDIR}/substring-demo")
set(CPACK_SUBSTRING_DEMO_COMPRESS "${CMAKE_INSTALL_MANDIR}/man1/substring-demo.1;${CMAKE_INSTALL_DOCDIR}/changelog")

include(CPack)
