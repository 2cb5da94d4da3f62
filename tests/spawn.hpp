// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Runs a program as a child process with its standard descriptors set up as
// a test case needs, and collects what it wrote and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace test {

// Where one of the child's standard output descriptors leads.
enum class Sink {
    capture,      // a pipe that the parent reads to the end
    file,         // a regular file that the parent reads back after the run
    closed,       // not open at all in the child
    full_device,  // /dev/full: every write fails with ENOSPC
    broken_pipe,  // a pipe whose read end is already closed
};

struct Spawn {
    std::vector<std::string> argv;  // argv[0] is the program: a path, or a name looked up on PATH
    std::string input;              // data waiting on standard input (a pipe); at most what a pipe holds
    bool input_closed = false;      // standard input not open at all
    Sink out = Sink::capture;
    Sink err = Sink::capture;
    std::vector<int> ignored_signals;       // ignored in the child; every other signal has its default action
    std::vector<int> blocked_signals;       // blocked in the child; every other signal is not
    std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE in bytes, for the child alone
};

struct Outcome {
    int wait_status = 0;  // as waitpid reports it
    std::string out;      // standard output, when captured or a file
    std::string err;      // standard error, when captured or a file
    std::string unread;   // what was left of standard input after the run
};

// Starts the child, waits for it and returns what it did. The child gets its
// three standard descriptors and nothing else that this process has open,
// every signal at its default action but those the case ignores, none
// blocked but those it blocks, and no core file, whatever this process
// inherited.
// Throws std::system_error when the child cannot be set up or started (no
// such program, or one that the system cannot run, say), and
// std::length_error for more input than a pipe holds. The child is reaped
// on every path, an exception's included.
Outcome run(const Spawn& spawn);

// Readable account of a wait status, for failure messages.
std::string describe(int wait_status);

}  // namespace test
