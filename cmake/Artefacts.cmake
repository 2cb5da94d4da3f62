# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Makes the release's artefacts in the build tree, as the target `artefacts`
# runs it: cmake -DCONFIG=.../ArtefactsConfig.cmake -P Artefacts.cmake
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
need(DPKG_DISTADDFILE dpkg-distaddfile dpkg-dev)
need(DPKG_GENBUILDINFO dpkg-genbuildinfo dpkg-dev)
# tar and gzip without the options a user's environment gives them.
set(TAR "${CMAKE_COMMAND}" -E env --unset=TAR_OPTIONS "${TAR}")
set(GZIP "${CMAKE_COMMAND}" -E env --unset=GZIP "${GZIP}")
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

# The binary tarball.
install_to("" "${stage}/tarball/${tarball_name}")
archive("${stage}/tarball" "${tarball_name}" "${BINARY_DIR}/${tarball}")

# The source archive: the files git tracks, or, in a tree that git does not
# keep (an unpacked source archive), every file but build trees (a directory
# with a CMakeCache.txt), build/ and a user's CMakeUserPresets.json.
set(build_depends ${BUILD_DEPENDS})
if(EXISTS "${SOURCE_DIR}/.git")
  need(GIT git git)
  list(APPEND build_depends git)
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

set(artefacts "${deb}" "${tarball}" "${source}")
run(COMMAND "${SHA256SUM}" ${artefacts} WORKING_DIRECTORY "${BINARY_DIR}"
    OUTPUT_FILE "${BINARY_DIR}/${checksums}")
file(REMOVE_RECURSE "${stage}")
message(STATUS "The release, in ${BINARY_DIR}:")
foreach(artefact IN LISTS artefacts buildinfo checksums)
  message(STATUS "  ${artefact}")
endforeach()
