// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Runs a program as a child process with its standard descriptors set up as
// a test case needs, and collects what it wrote and how it ended. Nothing
// that the program starts outlives the run.
//
// How: each run has a keeper, a process of the harness's own between this
// process and the program, which holds what the program starts and ends it
// all when the run ends. The program leads a process group of its own, and
// the keeper tries in turn:
//
// - a PID namespace of its own (unshare CLONE_NEWPID), where this process
//   may make one: as root, or root of a user namespace (unshare -r,
//   reprotest's domain_host), natively or under qemu-user. Its first child
//   is the namespace's init, which does nothing; the program is its
//   second, an ordinary process of the namespace, as it would be anywhere
//   else. Whatever the program starts, forks, double forks and setsid()
//   included, stays in the namespace, and the kernel kills every process in
//   it once its init has ended, which it does when the keeper does, however
//   the keeper ends.
// - else, as another user where the system lets one make a user namespace
//   (Debian's default), a user namespace in which this user's IDs alone are
//   mapped, to their own numbers, and a PID namespace in it; the same
//   holds. (Not under qemu-user, whose threads keep a process from making a
//   user namespace.)
// - else a child subreaper (PR_SET_CHILD_SUBREAPER): what the program
//   leaves orphaned is made the keeper's child, and the keeper kills its
//   children, and theirs as they become its own, until none is left; should
//   the keeper itself be killed outright, what it held is lost to it.
// - else (qemu-user, which refuses PR_SET_CHILD_SUBREAPER, run by another
//   user) the program's process group alone: the keeper kills it, and what
//   left it goes unseen.
//
// When the program has ended, whatever it started that is still running
// and held makes the run fail: run throws LeftRunning, which names each
// process, and they are killed. Whatever ends the run (the program's end,
// the time limit, an exception), the keeper is told to end everything and
// is waited for. Should this process die first, by any signal, the keeper
// learns it by its parent-death signal and ends everything too; the keeper
// is in a process group of its own, so that a signal to this process's
// group reaches it only that way.
//
// Time limits are kept by a timer on the kernel's monotonic clock
// (timerfd), not by reading a clock: libfaketime, which a runner may preload
// (faketime -f), fakes the monotonic clock as well, and a frozen or jumping
// clock would stop a deadline that is read, or bring it early. Its relative
// timers run in real time (only a clock that runs at another rate makes
// them run at that rate, as for everything else under it).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

#include "scratch.hpp"

namespace test {

// Where one of the child's standard output descriptors leads.
enum class Sink : std::uint8_t {
    capture,      // a pipe that the parent reads to the end
    file,         // a file with no name in a scratch directory, read back after the run
    terminal,     // a pseudo-terminal, whose other side the parent reads to the end
    closed,       // not open at all in the child
    full_device,  // /dev/full: every write fails with ENOSPC
    broken_pipe,  // a pipe whose read end is already closed
};

// How long a child may take by default, from its start until it has ended
// and closed its outputs (tests/CMakeLists.txt sets it, inside a test's own
// timeout, so that a hung child is reported by the case that started it).
constexpr std::chrono::seconds default_time_limit{SUBSTRING_DEMO_PROGRAM_LIMIT};

struct Spawn {
    std::vector<std::string> argv;  // argv[0] is the program: a path, or a name looked up on PATH
    std::string input;              // data waiting on standard input (a pipe); at most what a pipe holds
    bool input_closed = false;      // standard input not open at all
    Sink out = Sink::capture;
    Sink err = Sink::capture;
    std::vector<int> ignored_signals;          // ignored in the child; every other signal has its default action
    std::vector<int> blocked_signals;          // blocked in the child; every other signal is not
    std::optional<rlim_t> file_size_limit;     // RLIMIT_FSIZE in bytes, for the child alone
    std::vector<std::string> unset;            // environment variables that the child goes without
    const ScratchLocation* scratch = nullptr;  // where a file sink is made; null: process_scratch_location()
    std::chrono::milliseconds time_limit = default_time_limit;  // after it, the child is killed
};

// How a run's keeper holds what the program starts (see the top of this
// file).
enum class Hold : std::uint8_t {
    namespace_of_its_own,  // a PID namespace of its own
    subreaper,             // a child subreaper
    process_group,         // neither: the program's process group alone
};

struct Outcome {
    int wait_status = 0;              // as waitpid reports it
    Hold held = Hold::process_group;  // how the keeper held what the program started
    std::string out;                  // standard output, when captured, a file or a terminal
    std::string err;                  // standard error, likewise
    std::string unread;               // what was left of standard input after the run
};

// What run throws when the program ended but something it started was still
// running then; the message says how it ended, and names each process.
struct LeftRunning : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What run throws when a sink cannot be had here (no pseudo-terminal).
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts the child, waits for it and returns what it did. The child gets its
// three standard descriptors and nothing else that this process has open,
// every signal at its default action but those the case ignores (the C
// library's own included), none blocked but those it blocks, and no core
// file, whatever this process inherited; it leads a process group of its
// own. Throws std::system_error when the child cannot be set up or started
// (no such program, or one that the system cannot run, say),
// std::length_error for more input than a pipe holds, LeftRunning, and
// std::runtime_error when the child is still running at its time limit, or
// its outputs still open. Everything is ended and reaped on every path, an
// exception's included.
Outcome run(const Spawn& spawn);

// How runs hold what their programs start here, found once by a run.
Hold how_runs_hold();

// The file that a program name stands for: the name itself where it holds a
// slash, else the first executable file of that name in a directory of
// PATH; none if there is no such file.
std::optional<std::string> find_program(const std::string& name);

// Readable account of a wait status, for failure messages.
std::string describe(int wait_status);

// A time limit that starts when it is made, kept by a timer as run keeps
// its own (see the top of this file).
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit);
    Deadline(const Deadline&) = delete;
    Deadline(Deadline&&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    Deadline& operator=(Deadline&&) = delete;
    ~Deadline();

    // The timer's descriptor, readable once the limit has passed.
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] bool passed() const;

private:
    int fd_;
};

// A signal's action as the kernel takes it, which is not the C library's
// struct sigaction: the handler comes first on every architecture but MIPS,
// where the flags lead. A zeroed one is SIG_DFL with no flags and an empty
// mask.
struct KernelSigaction {
#ifdef __mips__
    unsigned int flags;
#endif
    void (*handler)(int);
    // The flags, restorer and mask as the architecture has them, zero; room
    // for more than any needs.
    static constexpr std::size_t rest_size = 6;
    std::array<unsigned long, rest_size> rest;
};

// Sets a signal's action, and reads what it was into old unless that is
// null, with the raw rt_sigaction system call, which reaches the signals
// that the C library keeps for its own threads and that its sigaction
// refuses. Returns 0, or -1 with errno set, as the call does.
int kernel_sigaction(int signal, const KernelSigaction* action, KernelSigaction* old) noexcept;

}  // namespace test
