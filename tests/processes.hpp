// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// The processes that are running, as /proc shows them: for the spawn helper,
// which finds what a program left running, and for the cases that check it
// did. /proc numbers processes as the PID namespace it was mounted in does,
// which need not be this process's own (a suite run in a PID namespace of a
// harness's, say): the numbers of a Process are /proc's, and a number this
// process has from fork is translated where one is taken.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace test {

struct Process {
    pid_t pid = 0;        // as /proc numbers it
    pid_t parent = 0;     // likewise
    std::string name;     // its name: its program's, or what it set since
    std::string command;  // its command line, or its name in parentheses where it has none
};

// Every process that has not ended (those waiting to be reaped are left
// out).
std::vector<Process> running_processes();

// Those that descend from child, a child of this process, but except (0 for
// none); both as fork numbered them.
std::vector<Process> running_descendants(pid_t child, pid_t except = 0);

// The whole of a small file, or nothing where it cannot be read (a process
// that has ended takes its /proc files with it).
std::string read_small_file(const std::string& path);

// "PID COMMAND" for each, separated by "; ".
std::string describe(const std::vector<Process>& processes);

}  // namespace test
