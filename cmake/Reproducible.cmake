# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# substring_demo_reproducible(TARGET): the bytes of TARGET do not depend on
# where the source and build trees are: their paths, which debug information
# records (a packager's -g) and from which the linker's Build ID is
# computed, which stripping keeps, are written as "." instead. The build
# tree is given last, since it may lie inside the source tree and the
# compiler takes the last map that matches.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)

check_cxx_compiler_flag(-ffile-prefix-map=/a=/b SUBSTRING_DEMO_HAVE_FILE_PREFIX_MAP)

function(substring_demo_reproducible target)
  if(SUBSTRING_DEMO_HAVE_FILE_PREFIX_MAP)
    target_compile_options(${target} PRIVATE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                                             "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
  endif()
endfunction()
