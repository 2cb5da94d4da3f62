# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The Debian package, and with it the staged debian/ that the buildinfo
# is written from. Included by artefacts.cmake, after the
# names and tools are set.

# owners(FILES OUT): for Built-Using, the installed packages that own FILES,
# as dpkg knows them, each as "package" or "package:arch". A file is looked
# up by the path it was used by and by its real path, since either may be
# the one a package lists, and each also with and without /usr in front,
# since where /bin, /sbin and /lib are links into /usr dpkg still knows some
# files by the other name.
function(owners files out)
  set(paths "")
  foreach(file IN LISTS files)
    cmake_path(NORMAL_PATH file OUTPUT_VARIABLE normal)
    file(REAL_PATH "${file}" real)
    foreach(path IN ITEMS "${normal}" "${real}")
      list(APPEND paths "${path}")
      if(path MATCHES "^/usr(/(s?bin|lib[^/]*)/.*)$")
        list(APPEND paths "${CMAKE_MATCH_1}")
      elseif(path MATCHES "^/(s?bin|lib[^/]*)/")
        list(APPEND paths "/usr${path}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES paths)
  execute_process(COMMAND "${DPKG_QUERY}" --search ${paths} OUTPUT_VARIABLE found ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]+" lines "${found}")
  set(packages "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+(, [^ ]+)*): /")
      string(REPLACE ", " ";" named "${CMAKE_MATCH_1}")
      list(APPEND packages ${named})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()

# The files that went into the program, as the linker's map lists them, but
# the project's own objects.
set(linked "")
if(LINK_MAP AND EXISTS "${LINK_MAP}")
  file(STRINGS "${LINK_MAP}" loads REGEX "^LOAD /")
  foreach(load IN LISTS loads)
    string(REGEX REPLACE "^LOAD " "" path "${load}")
    cmake_path(IS_PREFIX BINARY_DIR "${path}" NORMALIZE own)
    if(NOT own)
      list(APPEND linked "${path}")
    endif()
  endforeach()
endif()

# The Debian package, staged as dpkg-deb builds it, its control file written
# by dpkg-gencontrol (which counts Installed-Size from the files' sizes) from
# a control file and changelog of the build's own.
set(deb_root "${stage}/deb/root")
install_to("${deb_root}" /usr)
foreach(file IN LISTS COMPRESSED_IN_DEB)
  run(COMMAND ${GZIP} -9n "${deb_root}/usr/${file}")
endforeach()
string(REGEX REPLACE "\n" "\n " description "${DESCRIPTION}")
set(depends "")
if(NOT LINKED_STATIC)
  set(depends "Depends: \${shlibs:Depends}\n")
endif()
list(SORT build_depends)
list(JOIN build_depends ", " build_depends)
file(
  WRITE "${stage}/deb/debian/control"
  "Source: ${NAME}\nSection: ${SECTION}\nPriority: ${PRIORITY}\nMaintainer: ${MAINTAINER}\n"
  "Build-Depends: ${build_depends}\nRules-Requires-Root: no\n\n"
  "Package: ${NAME}\nArchitecture: any\n${depends}Description: ${SUMMARY}\n ${description}\n")
file(COPY_FILE "${BINARY_DIR}/changelog" "${stage}/deb/debian/changelog")
file(TOUCH "${stage}/deb/debian/substvars")
set(gencontrol_options "")
if(LINKED_STATIC)
  # A static program holds code of the C library and the C++ runtime, so
  # the package names the source packages and versions that it came from.
  if(NOT linked)
    message(FATAL_ERROR "the linker's map (${LINK_MAP}) names no library, so the release cannot tell what went into "
                        "the static program")
  endif()
  owners("${linked}" libraries)
  execute_process(COMMAND "${DPKG_QUERY}" --show "--showformat=\${source:Package} (= \${source:Version})\n" ${libraries}
                  OUTPUT_VARIABLE built_using COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" built_using "${built_using}")
  list(REMOVE_DUPLICATES built_using)
  list(SORT built_using)
  list(JOIN built_using ", " built_using)
  list(APPEND gencontrol_options "-DBuilt-Using=${built_using}")
else()
  # A build for another architecture links with the libraries of Debian's
  # cross packages, which dpkg-shlibdeps is shown where the cross compiler
  # found them. They are named for the machine that builds (libc6:armhf,
  # libgcc-s1-armhf-cross), and on the target the same libraries are the
  # plain packages (libc6, libgcc-s1), so the dependencies are named so.
  set(cross_libraries "")
  if(NOT host_arch STREQUAL build_arch)
    list(TRANSFORM LIBRARY_DIRS PREPEND "-l" OUTPUT_VARIABLE cross_libraries)
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DEB_HOST_ARCH=${host_arch}" "${DPKG_SHLIBDEPS}" -O ${cross_libraries}
            "root/usr/${PROGRAM}"
    WORKING_DIRECTORY "${stage}/deb"
    OUTPUT_VARIABLE substvars
    COMMAND_ERROR_IS_FATAL ANY)
  if(cross_libraries)
    string(REPLACE ":${host_arch}" "" substvars "${substvars}")
    string(REPLACE "-${host_arch}-cross" "" substvars "${substvars}")
  endif()
  file(WRITE "${stage}/deb/debian/substvars" "${substvars}")
endif()
file(GLOB_RECURSE deb_files RELATIVE "${deb_root}" "${deb_root}/*")
file(MAKE_DIRECTORY "${deb_root}/DEBIAN")
run(COMMAND "${MD5SUM}" ${deb_files} WORKING_DIRECTORY "${deb_root}" OUTPUT_FILE "${deb_root}/DEBIAN/md5sums")
run(COMMAND "${CMAKE_COMMAND}" -E env "DEB_HOST_ARCH=${host_arch}" "${DPKG_GENCONTROL}" "-p${NAME}" -Proot
            "-n${deb}" -fdebian/files ${gencontrol_options} WORKING_DIRECTORY "${stage}/deb")
normalise("${deb_root}")
run(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}" "${DPKG_DEB}" --root-owner-group --build
            "${deb_root}" "${BINARY_DIR}/${deb}" OUTPUT_QUIET)

