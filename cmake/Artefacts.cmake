# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The release: a binary tarball, a Debian package, a source archive, a
# buildinfo file and a checksum file, made by the target `artefacts` in the
# build tree. At configure time this writes down what they are made from
# (ArtefactsConfig.cmake) and defines the target; at build time the target
# runs cmake/scripts/artefacts.cmake, which makes them with GNU tar, gzip and
# dpkg's own tools.

# The linker's map names every file that went into the program, from which a
# static package's Built-Using names the source packages it holds parts of.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(substring_demo_link_map "${PROJECT_BINARY_DIR}/substring-demo.map")
  target_link_options(substring-demo PRIVATE "LINKER:-Map=${substring_demo_link_map}")
else()
  set(substring_demo_link_map "")
endif()

# The compiler's GNU triplet, which names the Debian architecture it builds
# for.
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine OUTPUT_VARIABLE substring_demo_triplet
                OUTPUT_STRIP_TRAILING_WHITESPACE)

# A build with libc++ makes files of names of its own, so that its artefacts
# and the default build's can be published side by side.
set(substring_demo_artefact_tag "")
if(SUBSTRING_DEMO_CXX_RUNTIME STREQUAL "libc++")
  set(substring_demo_artefact_tag libcxx)
endif()

# The Debian packages that the release build uses, for the buildinfo's
# Build-Depends, from which dpkg-genbuildinfo lists the installed packages
# that made it: the build tools, the compiler and the C++ runtime.
set(substring_demo_build_depends cmake dpkg-dev)
if(CMAKE_GENERATOR MATCHES "Ninja")
  list(APPEND substring_demo_build_depends ninja-build)
elseif(CMAKE_GENERATOR MATCHES "Makefiles")
  list(APPEND substring_demo_build_depends make)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CROSSCOMPILING)
  list(APPEND substring_demo_build_depends g++-${substring_demo_triplet})
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND substring_demo_build_depends g++)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND substring_demo_build_depends clang)
endif()
if(SUBSTRING_DEMO_CXX_RUNTIME STREQUAL "libc++")
  list(APPEND substring_demo_build_depends libc++-${SUBSTRING_DEMO_LIBCXX_MAJOR}-dev
       libc++abi-${SUBSTRING_DEMO_LIBCXX_MAJOR}-dev)
endif()

# Where the runtime libraries of a cross toolchain are, in which
# dpkg-shlibdeps looks up a dynamic program's libraries: the directories in
# which the compiler finds the C library and the C++ runtime, and the one of
# the dynamic loader that the C library's link script names (lib64 on some
# targets).
set(substring_demo_library_dirs "")
if(CMAKE_CROSSCOMPILING)
  separate_arguments(substring_demo_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
  set(substring_demo_libraries "")
  foreach(substring_demo_name libc.so.6 libstdc++.so.6 libgcc_s.so.1 libc++.so.1 libc++abi.so.1)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" ${substring_demo_flags} -print-file-name=${substring_demo_name}
                    OUTPUT_VARIABLE substring_demo_library OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A library that the compiler does not find comes back as its bare name.
    if(IS_ABSOLUTE "${substring_demo_library}" AND EXISTS "${substring_demo_library}")
      list(APPEND substring_demo_libraries "${substring_demo_library}")
    endif()
  endforeach()
  # libc.so, the C library's link script, names the shared objects that a
  # program needs of it, the loader among them.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" ${substring_demo_flags} -print-file-name=libc.so
                  OUTPUT_VARIABLE substring_demo_link_script OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(IS_ABSOLUTE "${substring_demo_link_script}" AND EXISTS "${substring_demo_link_script}")
    file(STRINGS "${substring_demo_link_script}" substring_demo_groups REGEX "^GROUP")
    string(REGEX MATCHALL "/[^ ()]+\\.so[.0-9]*" substring_demo_named "${substring_demo_groups}")
    list(APPEND substring_demo_libraries ${substring_demo_named})
  endif()
  foreach(substring_demo_library IN LISTS substring_demo_libraries)
    cmake_path(GET substring_demo_library PARENT_PATH substring_demo_library_dir)
    cmake_path(NORMAL_PATH substring_demo_library_dir)
    list(APPEND substring_demo_library_dirs "${substring_demo_library_dir}")
  endforeach()
  list(REMOVE_DUPLICATES substring_demo_library_dirs)
endif()

# The synopsis is the project's description; this is the extended one.
set(substring_demo_package_description
    [[substring-demo takes two substrings out of the sentence "The airplane
landed on time." and writes them on two lines, "plane" and "plane landed
on time.". A failed write to standard output is reported on standard
error with exit status 1.]])

file(
  CONFIGURE
  OUTPUT "${PROJECT_BINARY_DIR}/ArtefactsConfig.cmake"
  CONTENT
    [[# Written by configure for cmake/scripts/artefacts.cmake.
set(NAME "@PROJECT_NAME@")
set(VERSION "@PROJECT_VERSION@")
set(SUMMARY "@PROJECT_DESCRIPTION@")
set(DESCRIPTION [==[@substring_demo_package_description@]==])
set(MAINTAINER "@SUBSTRING_DEMO_MAINTAINER@")
set(SECTION utils)
set(PRIORITY optional)
set(SOURCE_DATE_EPOCH "@SUBSTRING_DEMO_SOURCE_DATE_EPOCH@")
set(SOURCE_DIR "@PROJECT_SOURCE_DIR@")
set(BINARY_DIR "@PROJECT_BINARY_DIR@")
set(SYSTEM "@CMAKE_SYSTEM_NAME@-@CMAKE_SYSTEM_PROCESSOR@")
set(TRIPLET "@substring_demo_triplet@")
set(LINKED_STATIC "@SUBSTRING_DEMO_LINKED_STATIC@")
set(CXX_FLAGS "@CMAKE_CXX_FLAGS@")
set(LINKER_FLAGS "@CMAKE_EXE_LINKER_FLAGS@")
set(TAG "@substring_demo_artefact_tag@")
set(BUILD_DEPENDS "@substring_demo_build_depends@")
set(LIBRARY_DIRS "@substring_demo_library_dirs@")
set(OBJCOPY "@CMAKE_OBJCOPY@")
set(LINK_MAP "@substring_demo_link_map@")
set(PROGRAM "@CMAKE_INSTALL_BINDIR@/substring-demo")
set(COMPRESSED_IN_DEB "@CMAKE_INSTALL_MANDIR@/man1/substring-demo.1;@CMAKE_INSTALL_DOCDIR@/changelog")
]]
  @ONLY)

add_custom_target(
  artefacts
  COMMAND "${CMAKE_COMMAND}" -DCONFIG=${PROJECT_BINARY_DIR}/ArtefactsConfig.cmake -P
          "${PROJECT_SOURCE_DIR}/cmake/scripts/artefacts.cmake"
  DEPENDS substring-demo
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  COMMENT "Making the release's artefacts"
  VERBATIM USES_TERMINAL)
