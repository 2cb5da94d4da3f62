// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// The Windows side of the suite's spawn helper: runs a program as a child
// process with CreateProcess, its standard handles set up as a test case
// needs, and collects what it wrote and how it ended. The POSIX helper
// (spawn.hpp) sets up descriptors, signals and limits, which Windows does
// not have; this one sets up handles.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

// Where one of the child's standard output handles leads.
enum class Sink {
    capture,      // a pipe that the parent reads to the end
    messages,     // a pipe in message mode, which keeps each write apart
    file,         // a temporary file that the parent reads back after the run
    nul,          // the NUL device, which takes every write
    none,         // no handle at all
    read_only,    // a file open for reading only, so that every write is refused
    broken_pipe,  // a pipe whose read end is already closed
    full_device,  // Wine's view of the Linux /dev/full: every write fails, the disk full
};

// How long a child may take by default (tests/CMakeLists.txt sets it, inside
// a test's own timeout, so that a hung child is reported by the case that
// started it).
constexpr std::chrono::seconds default_time_limit{SUBSTRING_DEMO_PROGRAM_LIMIT};

struct Spawn {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string input;              // data waiting on standard input (a pipe)
    bool input_none = false;        // no standard input handle at all
    Sink out = Sink::capture;
    Sink err = Sink::capture;
    std::chrono::milliseconds time_limit = default_time_limit;  // after it, the child is ended
};

struct Outcome {
    unsigned long exit_code = 0;          // as GetExitCodeProcess reports it
    std::string out;                      // standard output, when captured or a file
    std::vector<std::string> out_writes;  // each write to standard output, when it is a message pipe
    std::string err;                      // standard error, when captured or a file
    std::string unread;                   // what was left of standard input after the run
};

// The child gets the three handles of its case and no other handle of this
// process. Throws std::system_error (with Windows' error code) when the
// child cannot be set up or started, std::runtime_error when it is still
// running at its time limit (it is ended first), and
// UnavailableSink when a sink cannot be had here (the full device outside
// Wine).
Outcome run(const Spawn& spawn);

struct UnavailableSink : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line that makes the child's C runtime give it exactly argv,
// by Windows' quoting rules.
std::string command_line(const std::vector<std::string>& argv);

// The directory of the running program, with a trailing backslash.
std::string own_directory();

}  // namespace test
