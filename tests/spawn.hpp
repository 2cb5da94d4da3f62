// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Runs a program as a child process with its standard descriptors set up as
// a test case needs, and collects what it wrote and how it ended; and makes
// the files a case needs where no one else can reach them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace test {

// Where one of the child's standard output descriptors leads.
enum class Sink : std::uint8_t {
    capture,      // a pipe that the parent reads to the end
    file,         // a file with no name in the scratch location for TMPDIR, read back after the run
    closed,       // not open at all in the child
    full_device,  // /dev/full: every write fails with ENOSPC
    broken_pipe,  // a pipe whose read end is already closed
};

// How long a child may take by default, from its start until it has ended
// and closed its outputs: well inside a test's own timeout, so that a hung
// child is reported by the case that started it.
constexpr std::chrono::seconds default_time_limit{30};

struct Spawn {
    std::vector<std::string> argv;  // argv[0] is the program: a path, or a name looked up on PATH
    std::string input;              // data waiting on standard input (a pipe); at most what a pipe holds
    bool input_closed = false;      // standard input not open at all
    Sink out = Sink::capture;
    Sink err = Sink::capture;
    std::vector<int> ignored_signals;       // ignored in the child; every other signal has its default action
    std::vector<int> blocked_signals;       // blocked in the child; every other signal is not
    std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE in bytes, for the child alone
    std::chrono::milliseconds time_limit = default_time_limit;  // after it, the child is killed
};

struct Outcome {
    int wait_status = 0;  // as waitpid reports it
    std::string out;      // standard output, when captured or a file
    std::string err;      // standard error, when captured or a file
    std::string unread;   // what was left of standard input after the run
};

// Starts the child, waits for it and returns what it did. The child gets its
// three standard descriptors and nothing else that this process has open,
// every signal at its default action but those the case ignores (the C
// library's own included), none blocked but those it blocks, and no core
// file, whatever this process inherited. It leads a process group of its
// own, and is killed if this process dies first.
// Throws std::system_error when the child cannot be set up or started (no
// such program, or one that the system cannot run, say), std::length_error
// for more input than a pipe holds, and std::runtime_error when the child
// is still running at its time limit. The child is killed with its process
// group if need be, and reaped on every path, an exception's included.
Outcome run(const Spawn& spawn);

// The file that a program name stands for: the name itself where it holds a
// slash, else the first executable file of that name in a directory of
// PATH; none if there is no such file.
std::optional<std::string> find_program(const std::string& name);

// Readable account of a wait status, for failure messages.
std::string describe(int wait_status);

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

// Where the suite makes the files that a case's output goes to: a directory
// opened once, and used only through that descriptor, so no one can swap
// it for another afterwards.
struct ScratchLocation {
    int fd = -1;       // the directory, open; its owner closes it
    std::string path;  // the path it was opened by, for messages
    std::string note;  // which directories were passed over and why, if any were
};

// Opens tmpdir (TMPDIR's value, or null) where it is a directory that this
// user or root owns and no other user can write in (unless the sticky bit
// keeps them from what is not theirs, as in /tmp), and that this process
// can write in; else /tmp on the same terms; else a directory of the
// suite's own beside its binary, made where it is missing (mode 0700).
// Throws std::runtime_error when none will do.
ScratchLocation choose_scratch_location(const char* tmpdir);

// Creates the file name in the directory open as directory, never one that
// is there already nor through a symbolic link, readable and writable by
// this user alone whatever the umask, and unlinks it at once; returns its descriptor (close-on-exec),
// which the caller closes. Throws std::system_error naming the step that
// failed.
int create_unnamed_file(int directory, const std::string& name);

// A directory of the suite's own, made by mkdtemp (mode 0700) inside
// parent, and removed with the files made in it when it goes out of scope.
// Every step is checked, and throws std::system_error naming it.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& parent);
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory(ScratchDirectory&&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(ScratchDirectory&&) = delete;
    ~ScratchDirectory();

    [[nodiscard]] const std::string& path() const { return path_; }

    // Creates the new file name in the directory (never one that is there
    // already, nor through a symbolic link), writes text into it and gives
    // it mode through its descriptor; returns its path.
    std::string add_file(const std::string& name, std::string_view text, mode_t mode);

private:
    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace test
