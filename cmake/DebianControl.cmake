# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The facts that the packaging's control file (packaging/debian/control)
# holds and the build uses too, read from there so that each is written
# once, before project() takes the description:
#
# - SUBSTRING_DEMO_CONTROL_SYNOPSIS: the Description's first line, the
#   project's DESCRIPTION (the manual page's NAME);
# - SUBSTRING_DEMO_CONTROL_ABOUT: the lines of the paragraph under it, as a
#   list (the Windows README.txt);
# - SUBSTRING_DEMO_CONTROL_MAINTAINER: the Maintainer (the changelog and the
#   copyright file).
set(substring_demo_control "${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/control")
file(STRINGS "${substring_demo_control}" substring_demo_control_lines)
set(SUBSTRING_DEMO_CONTROL_SYNOPSIS "")
set(SUBSTRING_DEMO_CONTROL_ABOUT "")
set(SUBSTRING_DEMO_CONTROL_MAINTAINER "")
set(substring_demo_in_about FALSE)
# The paragraph under the synopsis is its continuation lines (one space in
# front) up to the first that holds only "." (a paragraph break) or to the
# next field.
foreach(line IN LISTS substring_demo_control_lines)
  if(substring_demo_in_about AND line MATCHES "^ (.*[^.].*)$")
    list(APPEND SUBSTRING_DEMO_CONTROL_ABOUT "${CMAKE_MATCH_1}")
    continue()
  endif()
  set(substring_demo_in_about FALSE)
  if(line MATCHES "^Description: *(.+)$")
    set(SUBSTRING_DEMO_CONTROL_SYNOPSIS "${CMAKE_MATCH_1}")
    set(substring_demo_in_about TRUE)
  elseif(line MATCHES "^Maintainer: *(.+)$")
    set(SUBSTRING_DEMO_CONTROL_MAINTAINER "${CMAKE_MATCH_1}")
  endif()
endforeach()
foreach(field SYNOPSIS ABOUT MAINTAINER)
  if(NOT SUBSTRING_DEMO_CONTROL_${field})
    message(FATAL_ERROR "substring-demo: ${substring_demo_control} has no ${field} "
                        "(it needs a Maintainer and a Description with a paragraph under its first line)")
  endif()
endforeach()
