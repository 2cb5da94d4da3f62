# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# The suite of a Windows build, run here under Wine through the build's
# emulator (cmake/toolchains/MinGW.cmake): the cases about the program's
# bytes, exit status and messages, which start it with CreateProcess. The
# POSIX suite's cases about signals, resource limits, descriptors, strace
# and the ELF image have no Windows counterpart and are not built.
add_executable(substring-demo-windows-tests main.cpp windows_test.cpp spawn_windows.cpp)
target_compile_features(substring-demo-windows-tests PRIVATE cxx_std_20)
target_compile_definitions(substring-demo-windows-tests PRIVATE ${suite_definitions})
target_link_libraries(substring-demo-windows-tests PRIVATE ${gtest_main} substring_demo_warnings
                                                           substring_demo_hardening)
# Linked wholly static (the toolchain file says why).
target_link_options(substring-demo-windows-tests PRIVATE ${SUBSTRING_DEMO_TOOLCHAIN_TEST_LINK_OPTIONS})
# The program is found from the suite's own directory, a path that means the
# same to Windows and to Wine.
cmake_path(RELATIVE_PATH PROJECT_BINARY_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" OUTPUT_VARIABLE
           program_directory)
cmake_path(APPEND program_directory "substring-demo.exe" OUTPUT_VARIABLE program_from_tests)
cmake_path(NATIVE_PATH program_from_tests program_from_tests)
string(REPLACE "/" "\\\\" program_from_tests "${program_from_tests}")
target_compile_definitions(substring-demo-windows-tests PRIVATE SUBSTRING_DEMO_PROGRAM_FROM_TESTS="${program_from_tests}")
add_dependencies(substring-demo-windows-tests substring-demo)

# Wine's server serves every program of the prefix, with Wine's own
# processes (services.exe and the like), which the prefix's first program
# starts. Started along with a test's program, they would hold that test's
# output open until the prefix's last program had ended, so that a program
# hanging in one test would keep another waiting until its timeout. So the
# first test starts the server alone (ending one that an interrupted run
# left), to stay for 60 s after its last program, longer than any pause
# between tests; the second runs the program with no test's output, which
# starts Wine's processes and shows that Wine runs it at all (the emulator
# fails a run that exits 53 or prints nothing); and the last stops the
# server.
add_test(NAME wine-server-starts
         COMMAND "${SUBSTRING_DEMO_TOOLCHAIN_WINE_RUN}" --env "${SUBSTRING_DEMO_TOOLCHAIN_WINE_PREFIX}" bash -c
                 [[{ "$1" -k; "$1" -w; "$1" -p60; } </dev/null >/dev/null 2>&1]] wine-server-starts
                 "${SUBSTRING_DEMO_TOOLCHAIN_WINESERVER}")
set_tests_properties(wine-server-starts PROPERTIES FIXTURES_SETUP wine TIMEOUT 60)
add_test(NAME wine-runs-the-program COMMAND bash -c [["$@" </dev/null >/dev/null 2>&1]] wine-runs-the-program
                                           ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:substring-demo>)
set_tests_properties(wine-runs-the-program PROPERTIES FIXTURES_SETUP wine DEPENDS wine-server-starts TIMEOUT 120)
# `wineserver -k` fails where the server has already ended on its own, a few
# seconds after its last program; `-w` then waits until none is left. Both
# run in the prefix's environment, which wine-run.sh sets.
add_test(NAME wine-server-stops
         COMMAND "${SUBSTRING_DEMO_TOOLCHAIN_WINE_RUN}" --env "${SUBSTRING_DEMO_TOOLCHAIN_WINE_PREFIX}" bash -c
                 [["$1" -k 2>/dev/null; "$1" -w]] wine-server-stops "${SUBSTRING_DEMO_TOOLCHAIN_WINESERVER}")
set_tests_properties(wine-server-stops PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

substring_demo_add_cases(substring-demo-windows-tests FIXTURES_REQUIRED wine)
