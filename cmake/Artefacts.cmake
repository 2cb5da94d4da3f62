# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Makes the release's artefacts in the build tree, as the target `artefacts`
# runs it: cmake -DCONFIG=.../ArtefactsConfig.cmake -P Artefacts.cmake
#
#   NAME-VERSION-SYSTEM.tar.gz   the installed files, under NAME-VERSION-SYSTEM/
#   NAME_VERSION_ARCH.deb        the Debian package
#   NAME-VERSION.tar.gz          the source archive, under NAME-VERSION/
#   NAME_VERSION_ARCH.buildinfo  what built them, in Debian's buildinfo form
#   NAME_VERSION_ARCH.sha256     the SHA-256 of each, as sha256sum writes them
#
# Nothing in them comes from the build machine's file system or user: each
# tree is staged, every mode set to 0755 (directories and executables) or
# 0644, every time to the release's, and then archived with the owner root,
# the members in order of name, and no name or time in the gzip header.
cmake_minimum_required(VERSION 3.25)
include("${CONFIG}")

set(stage "${BINARY_DIR}/artefacts-stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")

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
if(NOT LINKED_STATIC)
  need(DPKG_SHLIBDEPS dpkg-shlibdeps dpkg-dev)
endif()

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
set(tarball "${tarball_name}.tar.gz")
set(source "${source_name}.tar.gz")
set(buildinfo "${NAME}_${VERSION}_${host_arch}.buildinfo")
set(checksums "${NAME}_${VERSION}_${host_arch}.sha256")
file(REMOVE "${BINARY_DIR}/${deb}" "${BINARY_DIR}/${tarball}" "${BINARY_DIR}/${source}" "${BINARY_DIR}/${buildinfo}"
     "${BINARY_DIR}/${checksums}")

# normalise(TREE): modes and times that say nothing of the build.
function(normalise tree)
  run(COMMAND "${CHMOD}" -R u=rwX,go=rX "${tree}")
  run(COMMAND "${FIND}" "${tree}" -exec "${TOUCH}" -h -d "@${SOURCE_DATE_EPOCH}" {} +)
endfunction()

# archive(DIRECTORY TOP OUTPUT): TOP, a directory in DIRECTORY, as the gzipped
# tarball OUTPUT.
function(archive directory top output)
  normalise("${directory}/${top}")
  run(COMMAND "${TAR}" --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner -C "${directory}" "${top}"
      COMMAND "${GZIP}" -9n
      OUTPUT_FILE "${output}")
endfunction()

# install_to(DESTDIR PREFIX): the stripped install, as a user would make it.
function(install_to destdir prefix)
  run(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}" "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix
              "${prefix}" --strip OUTPUT_QUIET)
  # The compiler's note of its own version is no part of the program.
  if(OBJCOPY)
    run(COMMAND "${OBJCOPY}" --remove-section=.comment "${destdir}${prefix}/${PROGRAM}")
  endif()
endfunction()

# The binary tarball.
install_to("" "${stage}/tarball/${tarball_name}")
archive("${stage}/tarball" "${tarball_name}" "${BINARY_DIR}/${tarball}")

# The source archive: the files git tracks, or, in a tree that git does not
# keep (an unpacked source archive), every file but build trees (a directory
# with a CMakeCache.txt), build/ and a user's CMakeUserPresets.json.
if(EXISTS "${SOURCE_DIR}/.git")
  need(GIT git git)
  # git quotes a name that holds an unusual character; such a name is
  # refused here rather than packed wrongly.
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" -c core.quotePath=true ls-files OUTPUT_VARIABLE tracked
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" source_files "${tracked}")
  foreach(file IN LISTS source_files)
    if(file MATCHES "^\"|;")
      message(FATAL_ERROR "the source archive cannot hold the tracked file ${file}")
    endif()
  endforeach()
else()
  file(GLOB_RECURSE caches RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/CMakeCache.txt")
  file(GLOB_RECURSE source_files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  list(FILTER source_files EXCLUDE REGEX "^(build/|CMakeUserPresets\\.json$)")
  foreach(cache IN LISTS caches)
    get_filename_component(tree "${cache}" DIRECTORY)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" tree "${tree}")
    list(FILTER source_files EXCLUDE REGEX "^${tree}/")
  endforeach()
endif()
foreach(file IN LISTS source_files)
  get_filename_component(directory "${stage}/source/${source_name}/${file}" DIRECTORY)
  file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${directory}")
endforeach()
archive("${stage}/source" "${source_name}" "${BINARY_DIR}/${source}")

# owners(FILES OUT): the installed packages that own FILES, as dpkg knows
# them, each as "package" or "package:arch". A file is looked up by the path
# it was used by and by its real path, since either may be the one a package
# lists, and each also with and without /usr in front, since where /bin,
# /sbin and /lib are links into /usr dpkg still knows some files by the
# other name.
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
  run(COMMAND "${GZIP}" -9n "${deb_root}/usr/${file}")
endforeach()
string(REGEX REPLACE "\n" "\n " description "${DESCRIPTION}")
set(depends "")
if(NOT LINKED_STATIC)
  set(depends "Depends: \${shlibs:Depends}\n")
endif()
file(
  WRITE "${stage}/deb/debian/control"
  "Source: ${NAME}\nSection: ${SECTION}\nPriority: ${PRIORITY}\nMaintainer: ${MAINTAINER}\nRules-Requires-Root: no\n\n"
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
  # cross packages under /usr/TRIPLET, which dpkg-shlibdeps is shown there.
  # They are named for the machine that builds (libc6:armhf,
  # libgcc-s1-armhf-cross), and on the target the same libraries are the
  # plain packages (libc6, libgcc-s1), so the dependencies are named so.
  set(cross_libraries "")
  if(NOT host_arch STREQUAL build_arch)
    set(cross_libraries "-l/usr/${TRIPLET}/lib")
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
            -fdebian/files ${gencontrol_options} WORKING_DIRECTORY "${stage}/deb")
normalise("${deb_root}")
run(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}" "${DPKG_DEB}" --root-owner-group --build
            "${deb_root}" "${BINARY_DIR}/${deb}" OUTPUT_QUIET)

# The buildinfo file: the artefacts' checksums, and the exact version of
# every installed package whose files made them: the compiler and the tools
# it runs, the headers and libraries it used, and the tools of this script.
set(artefacts "${deb}" "${tarball}" "${source}")
set(md5 "")
set(sha1 "")
set(sha256 "")
foreach(artefact IN LISTS artefacts)
  file(SIZE "${BINARY_DIR}/${artefact}" size)
  foreach(algorithm MD5 SHA1 SHA256)
    file(${algorithm} "${BINARY_DIR}/${artefact}" sum)
    string(TOLOWER "${algorithm}" list)
    string(APPEND ${list} "\n ${sum} ${size} ${artefact}")
  endforeach()
endforeach()

string(REPLACE " " ";" flags "${CXX_FLAGS}")
list(FILTER flags EXCLUDE REGEX "^$")
execute_process(COMMAND "${CXX_COMPILER}" ${flags} -std=c++17 -M "${SOURCE_DIR}/src/main.cpp"
                OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\\\\\n" " " headers "${headers}")
string(REGEX MATCHALL "/[^ \n]+" headers "${headers}")
list(FILTER headers EXCLUDE REGEX "/src/main\\.cpp$")
set(tools "${CXX_COMPILER}" "${OBJCOPY}" "${STRIP}" "${CMAKE_COMMAND}" "${CMAKE_ROOT}/Modules/GNUInstallDirs.cmake" "${TAR}" "${GZIP}" "${CHMOD}" "${TOUCH}"
          "${MD5SUM}" "${SHA256SUM}" "${DPKG_DEB}" "${DPKG_GENCONTROL}")
if(NOT LINKED_STATIC)
  list(APPEND tools "${DPKG_SHLIBDEPS}")
endif()
foreach(program cc1plus collect2 as ld)
  execute_process(COMMAND "${CXX_COMPILER}" -print-prog-name=${program} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    list(APPEND tools "${path}")
  endif()
endforeach()
owners("${linked};${headers};${tools}" packages)
execute_process(COMMAND "${DPKG_QUERY}" --show "--showformat=\${Package} \${Architecture} \${Version}\n" ${packages}
                OUTPUT_VARIABLE installed COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" installed "${installed}")
set(depends "")
foreach(line IN LISTS installed)
  string(REPLACE " " ";" line "${line}")
  list(GET line 0 package)
  list(GET line 1 architecture)
  list(GET line 2 version)
  # Only a package of a foreign architecture is named with its architecture.
  if(NOT architecture STREQUAL "all" AND NOT architecture STREQUAL build_arch)
    string(APPEND package ":${architecture}")
  endif()
  list(APPEND depends "${package} (= ${version})")
endforeach()
list(REMOVE_DUPLICATES depends)
list(SORT depends)
list(JOIN depends ",\n " depends)
file(
  WRITE "${BINARY_DIR}/${buildinfo}"
  "Format: 1.0\nSource: ${NAME}\nBinary: ${NAME}\nArchitecture: ${host_arch}\nVersion: ${VERSION}\n"
  "Checksums-Md5:${md5}\nChecksums-Sha1:${sha1}\nChecksums-Sha256:${sha256}\n"
  "Build-Architecture: ${build_arch}\nInstalled-Build-Depends:\n ${depends}\n")

run(COMMAND "${SHA256SUM}" ${artefacts} "${buildinfo}" WORKING_DIRECTORY "${BINARY_DIR}"
    OUTPUT_FILE "${BINARY_DIR}/${checksums}")
file(REMOVE_RECURSE "${stage}")
message(STATUS "The release, in ${BINARY_DIR}:")
foreach(artefact IN LISTS artefacts buildinfo checksums)
  message(STATUS "  ${artefact}")
endforeach()
