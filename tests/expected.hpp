// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// What the program is to do, as its manual page (doc/substring-demo.1.in)
// says, stated once for both suites (the POSIX one through tests/suite.hpp,
// and tests/windows_test.cpp), and never read from the program's source:
// the two lines it writes, how it ends when they are written, and how when
// a write is lost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Its whole output, each line ended by a newline.
constexpr std::string_view expected_output = "plane\nplane landed on time.\n";

// Its exit status once both lines are written, and where a write is lost.
constexpr int exit_written = 0;
constexpr int exit_lost_write = 1;

// What starts its one line on standard error where a write is lost; the
// cause follows, in the C runtime's words, then the newline.
constexpr std::string_view write_error = "substring-demo: write error: ";

// The lines of the output, each with its newline.
inline std::vector<std::string> expected_lines()
{
    std::vector<std::string> lines;
    for (std::string_view rest = expected_output; !rest.empty();) {
        const std::size_t end = rest.find('\n') + 1;
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return lines;
}

// Text with each newline made a carriage return and a newline, as a
// terminal and a Windows program's text mode write it.
inline std::string with_crlf(std::string_view text)
{
    std::string crlf;
    for (const char character : text) {
        if (character == '\n') {
            crlf += '\r';
        }
        crlf += character;
    }
    return crlf;
}

}  // namespace test
