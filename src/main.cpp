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

#include <unistd.h>

#ifdef _WIN32
#include <stdlib.h>  // _doserrno, the Windows error behind errno
#endif

namespace {

// Says on standard error that output was lost, and why, and gives the exit
// status for it. The line is put together first and written in one piece,
// so that runs sharing one standard error never interleave mid-line.
int write_error(int error)
{
#ifdef _WIN32
    // Windows' C runtime reports a write to a pipe whose reader has gone as
    // EINVAL; the system's own code behind it (ERROR_NO_DATA, or under Wine
    // ERROR_PIPE_NOT_CONNECTED) says it is a broken pipe.
    if (error == EINVAL && (_doserrno == 232 || _doserrno == 233)) {
        error = EPIPE;
    }
#endif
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
    // descriptor 1 is closed here and the result checked. The flush before
    // it is a formality, as each line was flushed already. Only the
    // descriptor is closed, never the stdio stream: the runtime flushes
    // std::cout, std::wcout and stdout once more at exit, and a stream that
    // is still open with nothing in its buffer makes that flush write nothing.
    if (std::fflush(stdout) != 0) {
        return write_error(errno);
    }
    if (::close(STDOUT_FILENO) != 0) {
        return write_error(errno);
    }
    return 0;
}
