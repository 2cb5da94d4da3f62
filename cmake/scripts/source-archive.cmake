# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The source archive, NAME-VERSION.tar.gz in the build tree, under
# NAME-VERSION/, made with GNU tar and gzip (and git, in a git work tree)
# alone, so that no Debian tool is needed:
#   cmake -DRECORD=BUILD/substring-demo-record.cmake -P cmake/scripts/source-archive.cmake
# which the target `source-archive` runs. RECORD is the build's record of
# what configure decided (cmake/Record.cmake), of which this reads NAME,
# VERSION, SOURCE_DATE_EPOCH, SOURCE_DIR and BINARY_DIR. artefacts.cmake
# includes this script, which makes the archive first and gives it the
# functions below.
#
# Made from a git work tree, it holds a file COMMIT beside the sources: the
# commit it was made from, and "with changes" after it where the tracked
# files differ from that commit. An unpacked archive keeps the COMMIT it
# came with.
cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)
if(NOT DEFINED RECORD)
  message(FATAL_ERROR "usage: cmake -DRECORD=BUILD/substring-demo-record.cmake -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include("${RECORD}")
foreach(key NAME VERSION SOURCE_DATE_EPOCH SOURCE_DIR BINARY_DIR)
  if(NOT DEFINED ${key})
    message(FATAL_ERROR "source-archive.cmake: ${RECORD} records no ${key}")
  endif()
endforeach()

# run(COMMAND...): runs one command (or a pipeline), failing the whole run
# if any part of it fails.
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
need(FIND find findutils)
# tar and gzip without the options a user's environment gives them.
set(TAR "${CMAKE_COMMAND}" -E env --unset=TAR_OPTIONS "${TAR}")
set(GZIP "${CMAKE_COMMAND}" -E env --unset=GZIP "${GZIP}")

# normalise(TREE): modes and times that say nothing of the build. Every
# time is set, not clamped, since a faked clock may have made them earlier.
function(normalise tree)
  run(COMMAND chmod -R u+rwX,go=rX,go-w "${tree}")
  run(COMMAND "${FIND}" "${tree}" -exec touch -h -d "@${SOURCE_DATE_EPOCH}" {} +)
endfunction()

# archive(DIRECTORY TOP OUTPUT): TOP, a directory in DIRECTORY, as the gzipped
# tarball OUTPUT, every member dated by --mtime, owned by root, in order of
# name.
function(archive directory top output)
  normalise("${directory}/${top}")
  run(COMMAND ${TAR} --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
              "--mtime=@${SOURCE_DATE_EPOCH}" -C "${directory}" "${top}"
      COMMAND ${GZIP} -9n
      OUTPUT_FILE "${output}")
endfunction()

set(source_name "${NAME}-${VERSION}")
set(source "${source_name}.tar.gz")
set(source_stage "${BINARY_DIR}/source-archive-stage")
file(REMOVE_RECURSE "${source_stage}" "${BINARY_DIR}/${source}")

# Every file of the release is dated by its time stamp. Dated ahead of this
# machine's clock (the clock that dates a file written now), they would be in
# the future once unpacked, where a build never sees its tree up to date
# (cmake/Release.cmake refuses such a tree).
file(WRITE "${source_stage}/clock" "")
file(TIMESTAMP "${source_stage}/clock" now "%s" UTC)
if(SOURCE_DATE_EPOCH GREATER now)
  file(TIMESTAMP "${source_stage}/clock" now "%Y-%m-%d %H:%M:%S UTC" UTC)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C date -u -d "@${SOURCE_DATE_EPOCH}" "+%Y-%m-%d %H:%M:%S UTC"
                  OUTPUT_VARIABLE dated OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(FATAL_ERROR "the release's time stamp, ${dated} (the changelog's latest entry, or SOURCE_DATE_EPOCH), is "
                      "ahead of this machine's clock, ${now}: its files would be dated in the future. Date the "
                      "entry no later than now (date -R prints the time), or set the clock right.")
endif()

# The files: those git tracks, or, in a tree that git does not keep (an
# unpacked source archive), every file but build trees (a directory with a
# CMakeCache.txt), build/ and a user's CMakeUserPresets.json.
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
  get_filename_component(directory "${source_stage}/${source_name}/${file}" DIRECTORY)
  file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${directory}")
endforeach()
if(EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no OUTPUT_VARIABLE changed
                  COMMAND_ERROR_IS_FATAL ANY)
  if(changed)
    string(APPEND commit " with changes")
  endif()
  file(WRITE "${source_stage}/${source_name}/COMMIT" "${commit}\n")
endif()
archive("${source_stage}" "${source_name}" "${BINARY_DIR}/${source}")
file(REMOVE_RECURSE "${source_stage}")
message(STATUS "The source archive: ${BINARY_DIR}/${source}")
