// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// substring-demo: takes two substrings out of a fixed sentence and writes
// each of them on a line of its own to standard output.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Says on standard error that output was lost, and why, and gives the exit
// status for it. The line is put together first and written in one piece,
// so that runs sharing one standard error never interleave mid-line.
int write_error(int error)
{
    std::string message = "substring-demo: write error";
    if (error != 0) {
        message += ": ";
        message += std::strerror(error);
    }
    message += '\n';
    std::cerr << message;
    return 1;
}

}  // namespace

int main()
{
    constexpr std::size_t start = 7;  // the "p" of "airplane"
    constexpr std::size_t count = 5;  // "plane"

    const std::string sentence = "The airplane landed on time.";
    std::string tail;

    // errno is read straight after each line, before any other call can
    // change it. Once a line is lost, nothing more is written.
    std::cout << sentence.substr(start, count) << std::endl;
    if (!std::cout) {
        return write_error(errno);
    }

    tail = sentence.substr(start);
    std::cout << tail << std::endl;
    if (!std::cout) {
        return write_error(errno);
    }

    // Some file systems report a lost write only when the file is closed, so
    // standard output is closed here and the result checked. std::cout is
    // detached from it first: the runtime flushes std::cout once more at
    // exit, and with no buffer left that flush touches nothing.
    std::cout.rdbuf(nullptr);
    if (std::fclose(stdout) != 0) {  // NOLINT(cppcoreguidelines-owning-memory): the C library's own stream
        return write_error(errno);
    }
    return 0;
}
