# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# Fortified libc calls where the build optimises, for cmake/Hardening.cmake
# and cmake/HardeningWindows.cmake: level 3 where the compiler and C library
# support it, else 2. Whether a build type optimises, and whether the
# compiler or the flags (a distribution's, a packager's) set a level
# already, is read from what reaches the compiler in that build type:
# CMAKE_CXX_FLAGS and the type's own flags, None's included. A level set
# elsewhere is left as it is, and none is added without optimisation, where
# it does nothing.
include_guard(GLOBAL)

# substring_demo_fortify_probe(RESULT CONFIG FLAGS CONDITION DEFINITION...):
# RESULT is true if CONDITION holds after a C library header, in a program
# that calls a fortified function, compiled with the flags of build type
# CONFIG, the definitions and FLAGS (a list), and linked with FLAGS. Nothing
# is cached, so that flags changed since the last configure are read again.
function(substring_demo_fortify_probe result config flags condition)
  # No build type adds no flags of its own, as None does.
  if(config STREQUAL "")
    set(config None)
  endif()
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${config})
  try_compile(
    compiled SOURCE_FROM_CONTENT fortify.cpp
    "#include <cstring>\n#if !(${condition})\n#error no\n#endif\nint main(int argc, char** argv) { char copy[16]; std::strcpy(copy, argv[0]); return copy[argc]; }\n"
    NO_CACHE
    COMPILE_DEFINITIONS ${ARGN} ${flags}
    LINK_OPTIONS ${flags})
  set(${result} ${compiled} PARENT_SCOPE)
endfunction()

# substring_demo_fortify(TARGET LEVEL_MACRO FLAGS): fortifies what links the
# interface library TARGET as above, for a C library whose headers say the
# level they apply in LEVEL_MACRO, and whose fortified calls compile and link
# with FLAGS (a list). It sets SUBSTRING_DEMO_FORTIFY_LEVEL to the level that
# reaches the compiler, whoever set it (0 for none), for the record and the
# test that checks it; in a multi-config build, an expression of the
# configuration.
function(substring_demo_fortify target level_macro flags)
  set(SUBSTRING_DEMO_FORTIFY_LEVEL 0)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi_config)
      set(configs ${CMAKE_CONFIGURATION_TYPES})
      set(SUBSTRING_DEMO_FORTIFY_LEVEL "")
    else()
      set(configs "${CMAKE_BUILD_TYPE}")
    endif()
    foreach(config IN LISTS configs)
      substring_demo_fortify_probe(optimised "${config}" "${flags}" "defined(__OPTIMIZE__)")
      substring_demo_fortify_probe(preset "${config}" "${flags}" "defined(_FORTIFY_SOURCE)")
      set(definition "")
      if(optimised AND NOT preset)
        foreach(level 3 2)
          substring_demo_fortify_probe(
            supported "${config}" "${flags}"
            "defined(${level_macro}) && ${level_macro} >= ${level}" -D_FORTIFY_SOURCE=${level})
          if(supported)
            set(definition _FORTIFY_SOURCE=${level})
            break()
          endif()
        endforeach()
      endif()
      set(reached 0)
      list(TRANSFORM definition PREPEND -D OUTPUT_VARIABLE probe_definition)
      foreach(level 3 2 1)
        substring_demo_fortify_probe(
          at_level "${config}" "${flags}"
          "defined(${level_macro}) && ${level_macro} == ${level}" ${probe_definition})
        if(at_level)
          set(reached ${level})
          break()
        endif()
      endforeach()

      if(config STREQUAL "")
        set(config_text "the build")
      else()
        set(config_text "the ${config} build")
      endif()
      if(preset)
        message(STATUS "substring-demo: _FORTIFY_SOURCE in ${config_text} is the compiler's or the flags', "
                       "left as it is (level ${reached})")
      elseif(NOT optimised)
        message(STATUS "substring-demo: ${config_text} does not optimise, so its libc calls are not fortified")
      endif()
      if(multi_config)
        if(definition)
          target_compile_definitions(${target} INTERFACE $<$<CONFIG:${config}>:${definition}>)
        endif()
        string(APPEND SUBSTRING_DEMO_FORTIFY_LEVEL "$<$<CONFIG:${config}>:${reached}>")
      else()
        if(definition)
          target_compile_definitions(${target} INTERFACE ${definition})
        endif()
        set(SUBSTRING_DEMO_FORTIFY_LEVEL ${reached})
      endif()
    endforeach()
  endif()
  set(SUBSTRING_DEMO_FORTIFY_LEVEL "${SUBSTRING_DEMO_FORTIFY_LEVEL}" PARENT_SCOPE)
endfunction()
