# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# dpkg_owners(FILES PACKAGES UNOWNED): the installed packages that hold
# FILES, as dpkg knows them, each as "package" or "package:arch", sorted,
# in PACKAGES; and the FILES that no package holds, in UNOWNED (all of
# them where there is no dpkg-query). A file is looked up by the path it
# was used by and by its real path, since dpkg knows a symbolic link by the
# package that holds the link and its target by another, and each also with
# and without /usr in front, since where /bin, /sbin and /lib are links
# into /usr dpkg still knows some files by the other name. The scripts that
# record what went into a release include it: built-using.cmake and
# windows-toolchain.cmake.
include_guard(GLOBAL)

# The names dpkg may know FILE by, in OUT.
function(dpkg_owners_paths file out)
  cmake_path(NORMAL_PATH file OUTPUT_VARIABLE normal)
  file(REAL_PATH "${file}" real)
  set(paths "")
  foreach(path IN ITEMS "${normal}" "${real}")
    list(APPEND paths "${path}")
    if(path MATCHES "^/usr(/(s?bin|lib[^/]*)/.*)$")
      list(APPEND paths "${CMAKE_MATCH_1}")
    elseif(path MATCHES "^/(s?bin|lib[^/]*)/")
      list(APPEND paths "/usr${path}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES paths)
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

function(dpkg_owners files packages_out unowned_out)
  find_program(dpkg_owners_query dpkg-query NO_CACHE)
  if(NOT dpkg_owners_query)
    set(${packages_out} "" PARENT_SCOPE)
    set(${unowned_out} "${files}" PARENT_SCOPE)
    return()
  endif()
  set(paths "")
  foreach(file IN LISTS files)
    dpkg_owners_paths("${file}" names)
    list(APPEND paths ${names})
  endforeach()
  list(REMOVE_DUPLICATES paths)
  execute_process(COMMAND "${dpkg_owners_query}" --search ${paths} OUTPUT_VARIABLE found ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]+" lines "${found}")
  set(packages "")
  set(owned "")
  foreach(line IN LISTS lines)
    # "PACKAGE[, PACKAGE...]: PATH"; dpkg also prints diversions, which
    # name no package.
    if(line MATCHES "^([^ :,]+(:[a-z0-9]+)?(, [^ :,]+(:[a-z0-9]+)?)*): (/.*)$")
      string(REPLACE ", " ";" holders "${CMAKE_MATCH_1}")
      list(APPEND packages ${holders})
      list(APPEND owned "${CMAKE_MATCH_5}")
    endif()
  endforeach()
  set(unowned "")
  foreach(file IN LISTS files)
    dpkg_owners_paths("${file}" names)
    set(held FALSE)
    foreach(name IN LISTS names)
      if(name IN_LIST owned)
        set(held TRUE)
      endif()
    endforeach()
    if(NOT held)
      list(GET names 0 normal)
      list(APPEND unowned "${normal}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${packages_out} "${packages}" PARENT_SCOPE)
  set(${unowned_out} "${unowned}" PARENT_SCOPE)
endfunction()
