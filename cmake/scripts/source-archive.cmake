# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The source archive, under NAME-VERSION/. Included by artefacts.cmake, after
# the names and tools are set.
#
# Made from a git work tree, it holds a file COMMIT beside the sources: the
# commit it was made from, and "with changes" after it where the tracked
# files differ from that commit. An unpacked archive keeps the COMMIT it
# came with.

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
if(EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no OUTPUT_VARIABLE changed
                  COMMAND_ERROR_IS_FATAL ANY)
  if(changed)
    string(APPEND commit " with changes")
  endif()
  file(WRITE "${stage}/source/${source_name}/COMMIT" "${commit}\n")
endif()
archive("${stage}/source" "${source_name}" "${BINARY_DIR}/${source}")

