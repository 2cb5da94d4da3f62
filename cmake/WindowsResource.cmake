# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_version_resource(TARGET): a Windows program's version, as
# Windows shows it: the version resource (src/substring-demo.rc.in, compiled
# by windres, the toolchain's CMAKE_RC_COMPILER), which the file's
# Properties show, and the image version in its PE header. Each fact is the
# project's: project()'s version and description, the project's name, the
# program's file name, and the copyright notice of the project's licence
# (LICENSES/MIT.txt, which the release carries as LICENSE.txt). Nothing in
# either is a time stamp, so they change the program's bytes only when
# those facts change.
#
# It sets SUBSTRING_DEMO_COPYRIGHT_NOTICE, that notice, for the release's
# COPYRIGHT.txt (cmake/WindowsRelease.cmake).
include_guard(GLOBAL)

# The resource compiler, for a Windows build alone; a language is enabled in
# a file's scope, never in a function's.
if(WIN32)
  enable_language(RC)
endif()

function(substring_demo_version_resource target)
  file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt" notice REGEX "^Copyright " LIMIT_COUNT 1)
  if(NOT notice)
    message(FATAL_ERROR "substring-demo: LICENSES/MIT.txt has no line \"Copyright ...\", which the version resource names")
  endif()
  set(SUBSTRING_DEMO_COPYRIGHT_NOTICE "${notice}" PARENT_SCOPE)

  # A resource's version is four numbers; its strings double their quotes.
  set(numbers "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "," substring_demo_rc_version)
  string(REPLACE "\"" "\"\"" substring_demo_rc_description "${PROJECT_DESCRIPTION}")
  string(REPLACE "\"" "\"\"" substring_demo_rc_copyright "${notice}")
  # The file name is the target's own, which only the generator knows.
  set(substring_demo_rc_file_name "$<TARGET_FILE_NAME:${target}>")
  configure_file("${PROJECT_SOURCE_DIR}/src/substring-demo.rc.in" "${PROJECT_BINARY_DIR}/substring-demo.rc.in" @ONLY)
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/substring-demo.rc" INPUT "${PROJECT_BINARY_DIR}/substring-demo.rc.in")

  # A library of its own, so that the program's compile options, which are the
  # C++ compiler's (warnings, hardening, prefix maps), never reach windres.
  add_library(substring_demo_version_resource OBJECT "${PROJECT_BINARY_DIR}/substring-demo.rc")
  target_link_libraries(${target} PRIVATE substring_demo_version_resource)

  # The image version, MAJOR.MINOR, as the PE header has room for no more.
  # CMake's own link rule gives the linker the version of the target's VERSION
  # (0.0 where it is unset) after the target's link options, so these go
  # where CMake puts items that start with "-", the link libraries, which come
  # after it; VERSION itself would also name an executable built on a host
  # with symbolic links substring-demo.exe-MAJOR.MINOR.
  target_link_libraries(
    ${target} PRIVATE "-Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR}")
endfunction()
