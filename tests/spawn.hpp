// Runs a program as a child process with its standard descriptors set up as
// a test case needs, and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace test {

// Where one of the child's standard output descriptors leads.
enum class Sink {
    capture,      // a pipe that the parent reads to the end
    closed,       // not open at all in the child
    full_device,  // /dev/full: every write fails with ENOSPC
    broken_pipe,  // a pipe whose read end is already closed
};

struct Spawn {
    std::vector<std::string> argv;  // argv[0] is the program; looked up on PATH
    std::string input;              // data waiting on standard input (a pipe), at most 64 KiB
    bool input_closed = false;      // standard input not open at all
    Sink out = Sink::capture;
    Sink err = Sink::capture;
    bool sigpipe_ignored = false;  // else SIGPIPE has its default action
};

struct Outcome {
    int wait_status = 0;  // as waitpid reports it
    std::string out;      // standard output, when captured
    std::string err;      // standard error, when captured
    std::string unread;   // what was left of standard input after the run
};

// Starts the child, waits for it and returns what it did. Throws
// std::system_error when the child cannot be started (no such program, say).
Outcome run(const Spawn& spawn);

// Readable account of a wait status, for failure messages.
std::string describe(int wait_status);

}  // namespace test
