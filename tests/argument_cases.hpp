// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// The command lines that the program must ignore, one table for the POSIX
// suite and the Windows one alike.
#pragma once

#include "case_table.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace test {

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
};

// Windows passes a program its arguments as one command line of at most
// 32767 characters, so there the many arguments are fewer.
#ifdef _WIN32
constexpr std::size_t many_arguments = 3000;
#else
constexpr std::size_t many_arguments = 10000;
#endif

inline std::vector<ArgumentCase> argument_cases()
{
    return {ArgumentCase{.name = "Help", .args = {"--help"}},
            ArgumentCase{.name = "Version", .args = {"--version"}},
            ArgumentCase{.name = "UnknownOptions", .args = {"-x", "--no-such-option", "-"}},
            ArgumentCase{.name = "EndOfOptions", .args = {"--", "file"}},
            ArgumentCase{.name = "Empty", .args = {""}},
            ArgumentCase{.name = "FormatDirectives", .args = {"%s%n%x", "%"}},
            ArgumentCase{.name = "NotText", .args = {"\xff\xfe", "\x01\x7f"}},
            ArgumentCase{.name = "ANamedFile", .args = {"/etc/hostname"}},
            ArgumentCase{.name = "Many", .args = std::vector<std::string>(many_arguments, "argument")}};
}

}  // namespace test
