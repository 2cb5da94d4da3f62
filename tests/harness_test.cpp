// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Tests of the suite's own harness: what the spawn helper refuses, what a
// child gets and does not get, that nothing it starts outlives a run, where
// scratch files are made, and that the suite passes under a hostile runner.

#include "case_table.hpp"
#include "processes.hpp"
#include "scratch.hpp"
#include "spawn.hpp"
#include "suite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test::case_name;
using test::environment_variable;
using test::exited_with;
using test::PrintTo;
using test::program_with;
using test::Restore;

// Waits, a little at a time, until done() holds or the limit has passed;
// whether it holds.
template <typename Done>
bool eventually(Done done, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const test::Deadline deadline(limit);
    constexpr auto pause = std::chrono::milliseconds(10);
    while (!done()) {
        if (deadline.passed()) {
            return done();
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

// Marks the programs that a case starts while it is in scope, by a variable
// of their environment, so that the case can find them in /proc whatever
// namespace they run in and whoever their parent is by then; and, where the
// case asks, a copy of this process and what it forks, by their name, which
// a fork keeps and an exec does not.
class Marked {
public:
    Marked() : value_(random_value()), setting_(environment_variable(variable, value_.c_str())) {}

    void name_this_process() const
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): Linux's prctl
        ::prctl(PR_SET_NAME, ("mark" + value_.substr(0, name_length)).c_str(), 0, 0, 0);
    }

    // The processes marked either way that are still running.
    [[nodiscard]] std::vector<test::Process> running() const
    {
        const std::string assignment = std::string(variable) + "=" + value_;
        const std::string name = "mark" + value_.substr(0, name_length);
        std::vector<test::Process> marked;
        for (test::Process& process : test::running_processes()) {
            const std::string environment = test::read_small_file("/proc/" + std::to_string(process.pid) + "/environ");
            if (process.name == name || environment.find(assignment + '\0') != std::string::npos) {
                marked.push_back(std::move(process));
            }
        }
        return marked;
    }

private:
    static constexpr const char* variable = "SUBSTRING_DEMO_TEST_MARK";
    static constexpr std::size_t name_length = 11;  // "mark" and these make the 15 characters a name may have

    static std::string random_value()
    {
        std::random_device source;
        std::ostringstream value;
        value << std::hex << source() << source() << source();
        return value.str();
    }

    std::string value_;
    decltype(environment_variable(variable, nullptr)) setting_;
};

// SIGCHLD at its default action while it is in scope, for a case that forks
// and waits: a runner that ignores it would have its children reaped at once.
auto default_sigchld()
{
    struct sigaction action{};
    struct sigaction saved{};
    action.sa_handler = SIG_DFL;  // NOLINT(cppcoreguidelines-pro-type-union-access): POSIX's sigaction
    if (::sigaction(SIGCHLD, &action, &saved) != 0) {
        ADD_FAILURE() << "sigaction SIGCHLD: " << std::strerror(errno);
    }
    auto undo = [saved] { ::sigaction(SIGCHLD, &saved, nullptr); };
    return Restore<decltype(undo)>(std::move(undo));
}

TEST(Harness, RefusesMoreInputThanAPipeHolds)
{
    test::Spawn spawn = program_with();
    constexpr std::size_t mebibyte = std::size_t{1} << 20U;
    spawn.input.assign(mebibyte + 1, 'x');

    EXPECT_THROW(test::run(spawn), std::length_error);
}

TEST(Harness, ProgramThatCannotRunFailsWithTheSystemsReason)
{
    // An executable file that is no program: a shell would run it as a
    // script, the system refuses it. It is made in a directory of the
    // suite's own beside the suite's binary, where exec is allowed, as it may
    // not be in TMPDIR.
    test::ScratchDirectory directory;
    test::Spawn spawn;
    spawn.argv = {directory.add_file("not-a-program", "this is not a program\n", S_IRWXU)};

    std::string message;
    try {
        test::run(spawn);
    } catch (const std::system_error& error) {
        message = error.what();
    }

    EXPECT_NE(message.find(spawn.argv[0]), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(ENOEXEC)), std::string::npos) << message;
}

// A shell that starts a process of its own, says so in the file named by its
// $0, and waits for it.
constexpr const char* starts_and_waits = "sleep 1000 & echo started >\"$0\"; wait";

TEST(Harness, ChildStillRunningAtItsTimeLimitIsKilledWithWhatItStartedAndReported)
{
    const Marked marked;
    test::ScratchDirectory directory;
    const std::string said = directory.add_file("said", "", S_IRUSR | S_IWUSR);
    test::Spawn spawn;
    spawn.argv = {"sh", "-c", starts_and_waits, said};
    spawn.time_limit = std::chrono::seconds(1);

    std::string message;
    try {
        test::run(spawn);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }

    EXPECT_EQ(message, "sh was still running after 1 s, and was killed");
    EXPECT_EQ(test::read_small_file(said), "started\n");
    EXPECT_EQ(test::describe(marked.running()), "");
}

struct LeftRunningCase {
    const char* name;
    const char* script;  // run by sh, which has ended by the time run has returned; $0 names a file
};

class LeftRunning : public testing::TestWithParam<LeftRunningCase> {};

// A program that ends leaving something it started running fails the run
// as soon as it has ended, which names what it left, and that is killed.
TEST_P(LeftRunning, FailsTheRunAndIsKilled)
{
    if (test::how_runs_hold() == test::Hold::process_group) {
        GTEST_SKIP() << "a run here holds the program's process group alone (qemu-user, which refuses "
                        "PR_SET_CHILD_SUBREAPER, run by a user who may make no PID namespace), and cannot see "
                        "what left it";
    }
    const Marked marked;
    test::ScratchDirectory directory;
    const std::string said = directory.add_file("said", "", S_IRUSR | S_IWUSR);
    test::Spawn spawn;
    spawn.argv = {"sh", "-c", std::string(GetParam().script) + "\necho started >\"$0\"", said};

    std::string message;
    try {
        test::run(spawn);
    } catch (const test::LeftRunning& error) {
        message = error.what();
    }

    EXPECT_TRUE(message.starts_with("sh ended (exit status 0), leaving running what it started")) << message;
    EXPECT_NE(message.find(" sleep 1000"), std::string::npos) << message;
    EXPECT_EQ(test::read_small_file(said), "started\n");
    EXPECT_EQ(test::describe(marked.running()), "");
}

// The sleep detached every way a daemon would detach: its outputs closed, in
// a session of its own, orphaned by a double fork; and holding the outputs,
// which must not keep the run waiting until its time limit.
INSTANTIATE_TEST_SUITE_P(
    Table, LeftRunning,
    testing::Values(LeftRunningCase{.name = "OutputsClosed", .script = "sleep 1000 </dev/null >/dev/null 2>&1 &"},
                    LeftRunningCase{.name = "SessionOfItsOwn",
                                    .script = "setsid sleep 1000 </dev/null >/dev/null 2>&1 &"},
                    LeftRunningCase{.name = "DoubleFork", .script = "(sleep 1000 </dev/null >/dev/null 2>&1 &)"},
                    LeftRunningCase{.name = "HoldingTheOutputs", .script = "sleep 1000 &"}),
    case_name<LeftRunningCase>);

// Killed at once, a process that was running a program takes with it what
// the program started: the keeper learns of it by its parent-death signal.
TEST(Harness, WhatARunStartedEndsWithTheProcessThatRanIt)
{
    const Marked marked;
    const auto sigchld = default_sigchld();
    test::ScratchDirectory directory;
    const std::string said = directory.add_file("said", "", S_IRUSR | S_IWUSR);
    const pid_t runner = ::fork();
    ASSERT_GE(runner, 0) << std::strerror(errno);
    if (runner == 0) {
        // A copy of this process, which runs the shell until it is killed;
        // its keeper is marked with it.
        marked.name_this_process();
        test::Spawn spawn;
        spawn.argv = {"sh", "-c", starts_and_waits, said};
        try {
            test::run(spawn);
        } catch (...) {  // NOLINT(bugprone-empty-catch): the parent sees what this copy did
        }
        ::_exit(0);
    }
    const bool started = eventually([&said] { return test::read_small_file(said) == "started\n"; });
    ::kill(runner, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(runner, &status, 0), runner) << std::strerror(errno);
    ASSERT_TRUE(started) << "the shell never started its process";
    ASSERT_TRUE(WIFSIGNALED(status)) << test::describe(status);

    // A process sent SIGKILL takes a moment to end.
    EXPECT_TRUE(eventually([&marked] { return marked.running().empty(); })) << test::describe(marked.running());
}

TEST(Harness, ChildGetsOnlyItsStandardDescriptors)
{
    // Descriptors that are not close-on-exec, as a runner may leave them: a
    // pipe, and a copy of it as high as the limit on open descriptors allows
    // (up to 1023), with the soft limit then lowered far below that, though
    // not so far that the harness finds no free descriptor for its own, as
    // many as the runner left it.
    std::array<int, 2> leaked{};
    ASSERT_EQ(::pipe(leaked.data()), 0) << std::strerror(errno);
    const Restore close_leaked([&leaked] {
        ::close(leaked[0]);
        ::close(leaked[1]);
    });
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0) << std::strerror(errno);
    constexpr rlim_t highest_copy = 1023;
    const auto far = static_cast<int>(std::min(limit.rlim_cur - 1, highest_copy));
    ASSERT_EQ(::dup2(leaked[0], far), far) << std::strerror(errno);
    const Restore close_far([far] { ::close(far); });
    // Those above the copy are not this process's to use (valgrind keeps its
    // own there).
    int highest_open = leaked[1];
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        highest_open = fd < far ? std::max(highest_open, fd) : highest_open;
    }
    constexpr rlim_t room = 64;
    const auto lowered_limit = std::max(room, static_cast<rlim_t>(highest_open) + room);
    ASSERT_LT(lowered_limit, static_cast<rlim_t>(far)) << "too many descriptors open for the limit to go below " << far;
    const rlimit lowered{.rlim_cur = lowered_limit, .rlim_max = limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0) << std::strerror(errno);
    const Restore restore_limit([limit] { ::setrlimit(RLIMIT_NOFILE, &limit); });
    test::Spawn spawn;
    spawn.argv = {"ls", "-1", "/proc/self/fd"};
    // A preloaded library (LD_PRELOAD, as faketime and fakeroot set it) may
    // open files of its own in ls; this case is about what ls inherits.
    spawn.unset = {"LD_PRELOAD"};

    const test::Outcome outcome = test::run(spawn);

    ASSERT_TRUE(exited_with(outcome.wait_status, 0)) << outcome.err;
    std::set<int> open;
    std::istringstream listing(outcome.out);
    for (int fd = 0; listing >> fd;) {
        open.insert(fd);
    }
    // 3 is the directory that ls is reading.
    std::set<int> expected = {0, 1, 2, 3};
#ifdef SUBSTRING_DEMO_VALGRIND_LOG_FD
    expected.insert(SUBSTRING_DEMO_VALGRIND_LOG_FD);
#endif
    EXPECT_EQ(open, expected);
}

// The value of the line of a /proc file that starts with label.
std::string proc_field(const std::string& text, const std::string& label)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(label)) {
            return line.substr(label.size());
        }
    }
    ADD_FAILURE() << "no line starting with " << label << " in:\n" << text;
    return "";
}

// Whether a signal is in a mask of /proc's status file: hexadecimal, each
// digit four signals, the last digit's lowest bit signal 1.
bool in_mask(const std::string& mask, int signal)
{
    const auto bit = static_cast<std::size_t>(signal - 1);
    if (bit / 4 >= mask.size()) {
        return false;
    }
    const unsigned long digit = std::stoul(mask.substr(mask.size() - 1 - (bit / 4), 1), nullptr, 16);
    return ((digit >> (bit % 4)) & 1U) != 0;
}

TEST(Harness, ChildStartsWithDefaultSignalsAndNoCoreFile)
{
    // The C library's own signals (from its __SIGRTMIN to its SIGRTMIN)
    // ignored here, as its posix_spawn leaves them in what it starts (ninja
    // and make start ctest so) and as its sigaction cannot undo.
    std::vector<std::pair<int, test::KernelSigaction>> saved;
    const Restore restore_signals([&saved] {
        for (const auto& [signal, action] : saved) {
            test::kernel_sigaction(signal, &action, nullptr);
        }
    });
    test::KernelSigaction ignore{};
    ignore.handler = SIG_IGN;
    for (int signal = __SIGRTMIN; signal < SIGRTMIN; ++signal) {
        test::KernelSigaction old{};
        ASSERT_EQ(test::kernel_sigaction(signal, &ignore, &old), 0) << signal << ": " << std::strerror(errno);
        saved.emplace_back(signal, old);
    }
    test::Spawn spawn;
    spawn.argv = {"cat", "/proc/self/status", "/proc/self/limits"};
    spawn.ignored_signals = {SIGPIPE};

    const test::Outcome outcome = test::run(spawn);

    ASSERT_TRUE(exited_with(outcome.wait_status, 0)) << outcome.err;
    // Only what the case asked for is ignored, and nothing is blocked,
    // whatever this process ignores or blocks. Under an emulator, a program
    // that the child starts keeps the machine's C library's own signals as
    // the runner left them: qemu-user keeps them for itself, out of the
    // target's reach.
    const std::string ignored = proc_field(outcome.out, "SigIgn:\t");
    const std::string blocked = proc_field(outcome.out, "SigBlk:\t");
    for (int signal = 1; signal <= static_cast<int>(ignored.size()) * 4; ++signal) {
        if (!test::emulated() || signal < __SIGRTMIN || signal >= SIGRTMIN) {
            EXPECT_EQ(in_mask(ignored, signal), signal == SIGPIPE) << "signal " << signal;
            EXPECT_FALSE(in_mask(blocked, signal)) << "signal " << signal;
        }
    }
    std::istringstream core_limit(proc_field(outcome.out, "Max core file size"));
    std::string soft;
    core_limit >> soft;
    EXPECT_EQ(soft, "0");
}

// A user other than this process's that a file can be given to here, or
// none: in a user namespace (unshare -r, reprotest's domain_host), only the
// IDs that /proc/self/uid_map maps exist. nobody where it is mapped.
std::optional<uid_t> another_user()
{
    constexpr uid_t nobody = 65534;
    std::optional<uid_t> found;
    std::istringstream map(test::read_small_file("/proc/self/uid_map"));
    for (uid_t inside = 0, outside = 0, count = 0; map >> inside >> outside >> count;) {
        for (const uid_t user : {nobody, inside, inside + 1}) {
            if (user >= inside && user - inside < count && user != ::geteuid() && (!found || user == nobody)) {
                found = user;
            }
        }
    }
    return found;
}

// The scratch files that a case's output goes to. Each case makes a
// ScratchDirectory (mode 0700, beside the suite's binary) as hostile as it
// needs, and names it, or a link to it, as TMPDIR.
struct TmpdirCase {
    const char* name;
    const char* made = "";          // what TMPDIR names under the scratch directory: "" is the directory itself
    mode_t mode = S_IRWXU;          // the scratch directory's mode
    bool another_owner = false;     // what TMPDIR names given to another user (only root can)
    const char* refusal = nullptr;  // why TMPDIR is passed over; none if it is used
};

class Tmpdir : public testing::TestWithParam<TmpdirCase> {};

TEST_P(Tmpdir, IsUsedOnlyWhereNoOneElseCanReachIt)
{
    const TmpdirCase& param = GetParam();
    const std::optional<uid_t> other = another_user();
    if (param.another_owner && !other) {
        GTEST_SKIP() << "no user but this one is mapped in this user namespace (/proc/self/uid_map: "
                     << test::read_small_file("/proc/self/uid_map") << "), so nothing can be given to another";
    }
    test::ScratchDirectory directory;
    std::string tmpdir = directory.path();
    const std::string_view made = param.made;
    if (made == "file") {
        tmpdir = directory.add_file("file", "", S_IRUSR | S_IWUSR);
    } else if (made == "missing") {
        tmpdir += "/missing";
    } else if (made == "link") {
        tmpdir += "/link";
        ASSERT_EQ(::symlink(directory.path().c_str(), tmpdir.c_str()), 0) << std::strerror(errno);
    }
    const Restore remove_link([&tmpdir, made] {
        if (made == "link") {
            ::unlink(tmpdir.c_str());
        }
    });
    ASSERT_EQ(::chmod(directory.path().c_str(), param.mode), 0) << std::strerror(errno);
    if (param.another_owner) {
        ASSERT_EQ(::lchown(tmpdir.c_str(), *other, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
    }

    const test::ScratchLocation location = test::choose_scratch_location(tmpdir.c_str());
    const Restore close_location([&location] { ::close(location.fd); });

    struct stat chosen{};
    struct stat named{};
    ASSERT_EQ(::fstat(location.fd, &chosen), 0) << std::strerror(errno);
    const bool named_exists = ::stat(tmpdir.c_str(), &named) == 0;
    const bool is_tmpdir = named_exists && chosen.st_dev == named.st_dev && chosen.st_ino == named.st_ino;
    if (param.refusal == nullptr) {
        EXPECT_TRUE(is_tmpdir) << location.path << ": " << location.note;
        EXPECT_EQ(location.path, tmpdir);
        EXPECT_EQ(location.note, "");
    } else {
        EXPECT_FALSE(is_tmpdir) << location.path;
        EXPECT_NE(location.path, tmpdir);
        // It says why (and why /tmp would not do either, where it would not),
        // and where the files go instead.
        const std::string why = "TMPDIR " + tmpdir + " " + param.refusal;
        const std::string where = ", so scratch files go to " + location.path;
        EXPECT_EQ(location.note.substr(0, why.size()), why) << location.note;
        EXPECT_TRUE(location.note.ends_with(where)) << location.note;
    }
}

// Only root can give a directory or a link to another user, so only a suite
// run as root has those rows.
std::vector<TmpdirCase> tmpdir_cases()
{
    std::vector<TmpdirCase> cases{
        TmpdirCase{.name = "Private"},
        TmpdirCase{.name = "StickyAndWritableByAll", .mode = S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO},
        TmpdirCase{.name = "WritableByOthers",
                   .mode = S_IRWXU | S_IRWXG | S_IRWXO,
                   .refusal = "can be written by other users"},
        TmpdirCase{.name = "WritableByTheGroup", .mode = S_IRWXU | S_IRWXG, .refusal = "can be written by other users"},
        TmpdirCase{.name = "NotADirectory", .made = "file", .refusal = "is not a directory"},
        TmpdirCase{.name = "Missing", .made = "missing", .refusal = "cannot be opened: No such file or directory"},
        TmpdirCase{.name = "LinkOfThisUser", .made = "link"},
    };
    if (::geteuid() == 0) {
        cases.push_back(
            TmpdirCase{.name = "OwnedByAnotherUser", .another_owner = true, .refusal = "belongs to another user"});
        cases.push_back(TmpdirCase{.name = "LinkOfAnotherUser",
                                   .made = "link",
                                   .another_owner = true,
                                   .refusal = "follows a symbolic link that belongs to another user: "});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Tmpdir, testing::ValuesIn(tmpdir_cases()), case_name<TmpdirCase>);

TEST(Scratch, FileIsMadeInTheDirectoryChosenWhereverItsPathLeadsSince)
{
    // The chosen directory moved away, and a file put where it was: a harness
    // that went back to the path would fail to make its file there, or make
    // it in whatever someone put there instead.
    test::ScratchDirectory directory;
    const std::string chosen = directory.path() + "/chosen";
    const std::string moved = directory.path() + "/moved";
    ASSERT_EQ(::mkdir(chosen.c_str(), S_IRWXU), 0) << std::strerror(errno);
    const Restore remove_chosen([&] {
        ::rmdir(chosen.c_str());
        ::rmdir(moved.c_str());
    });
    const test::ScratchLocation location = test::choose_scratch_location(chosen.c_str());
    const Restore close_location([&location] { ::close(location.fd); });
    ASSERT_EQ(location.path, chosen) << location.note;
    ASSERT_EQ(::rename(chosen.c_str(), moved.c_str()), 0) << std::strerror(errno);
    directory.add_file("chosen", "", S_IRUSR | S_IWUSR);
    test::Spawn spawn = program_with();
    spawn.out = test::Sink::file;
    spawn.scratch = &location;

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, test::expected_output);
}

TEST(Scratch, FileIsPrivateAndHasNoName)
{
    test::ScratchDirectory directory;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
    const int scratch = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(scratch, 0) << std::strerror(errno);
    const Restore close_scratch([scratch] { ::close(scratch); });
    // No umask takes anything away.
    const mode_t umask_was = ::umask(0);
    const Restore restore_umask([umask_was] { ::umask(umask_was); });

    const int file = test::create_unnamed_file(scratch, "file");
    const Restore close_file([file] { ::close(file); });

    struct stat status{};
    ASSERT_EQ(::fstat(file, &status), 0) << std::strerror(errno);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & ALLPERMS, S_IRUSR | S_IWUSR);
    EXPECT_EQ(status.st_nlink, 0U);
    // NOLINTNEXTLINE(clang-analyzer-unix.StdCLibraryFunctions): scratch is open, as ASSERT_GE above holds
    EXPECT_NE(::faccessat(scratch, "file", F_OK, AT_SYMLINK_NOFOLLOW), 0);
}

struct TakenNameCase {
    const char* name;
    const char* link_to = nullptr;  // the name is a symbolic link to this, under the scratch directory; else a file
};

class TakenName : public testing::TestWithParam<TakenNameCase> {};

// A name that someone made first is never used, nor what it leads to.
TEST_P(TakenName, IsNeverUsed)
{
    const TakenNameCase& param = GetParam();
    test::ScratchDirectory directory;
    const std::string planted = directory.add_file("planted", "someone else's\n", S_IRUSR | S_IWUSR);
    const std::string taken = directory.path() + "/taken";
    const std::string target = directory.path() + "/" + (param.link_to != nullptr ? param.link_to : "");
    if (param.link_to != nullptr) {
        ASSERT_EQ(::symlink(target.c_str(), taken.c_str()), 0) << std::strerror(errno);
    } else {
        ASSERT_EQ(::link(planted.c_str(), taken.c_str()), 0) << std::strerror(errno);
    }
    const Restore remove_taken([&] {
        ::unlink(taken.c_str());
        ::unlink((directory.path() + "/missing").c_str());
    });
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
    const int scratch = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(scratch, 0) << std::strerror(errno);
    const Restore close_scratch([scratch] { ::close(scratch); });

    std::string message;
    try {
        ::close(test::create_unnamed_file(scratch, "taken"));
    } catch (const std::system_error& error) {
        message = error.what();
    }

    EXPECT_NE(message.find("openat taken"), std::string::npos) << message;
    // Nothing was created, written, truncated or removed through it.
    EXPECT_EQ(test::read_small_file(planted), "someone else's\n");
    EXPECT_NE(::access((directory.path() + "/missing").c_str(), F_OK), 0);
    struct stat status{};
    EXPECT_EQ(::lstat(taken.c_str(), &status), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TakenName,
                         testing::Values(TakenNameCase{.name = "ByAFile"},
                                         TakenNameCase{.name = "ByALinkToAFile", .link_to = "planted"},
                                         TakenNameCase{.name = "ByALinkToNothing", .link_to = "missing"}),
                         case_name<TakenNameCase>);

TEST(Scratch, AddedFileHasTheModeAskedFor)
{
    test::ScratchDirectory directory;
    // A umask that would take every bit away from a mode given at creation.
    const mode_t umask_was = ::umask(ALLPERMS);
    const Restore restore_umask([umask_was] { ::umask(umask_was); });

    const std::string file = directory.add_file("file", "text\n", S_IRWXU | S_IRGRP | S_IXGRP);

    struct stat status{};
    ASSERT_EQ(::stat(file.c_str(), &status), 0) << std::strerror(errno);
    EXPECT_EQ(status.st_mode & ALLPERMS, S_IRWXU | S_IRGRP | S_IXGRP);
}

// Why the hostile runner cannot be tried here, if it cannot.
std::optional<std::string> hostile_runner_cannot_run()
{
#ifdef SUBSTRING_DEMO_VALGRIND_LOG_FD
    return "under memcheck this would run every case under valgrind a second time, and valgrind cannot apply the "
           "runner's seccomp filter to the programs it runs";
#endif
    if (test::emulated()) {
        return "qemu-user refuses the runner's seccomp filter, and could not exec the suite from it";
    }
    return std::nullopt;
}

// The hostile runner, refusing close_range with error, running argv.
test::Spawn under_the_hostile_runner(int error, const std::vector<std::string>& argv)
{
    test::Spawn spawn;
    spawn.argv = {SUBSTRING_DEMO_HOSTILE_RUNNER, std::to_string(error)};
    spawn.argv.insert(spawn.argv.end(), argv.begin(), argv.end());
    return spawn;
}

TEST(HostileRunner, BlocksAndIgnoresTheSignalsItSays)
{
    if (const auto why = hostile_runner_cannot_run()) {
        GTEST_SKIP() << *why;
    }
    const std::optional<std::string> cat = test::find_program("cat");
    if (!cat) {
        FAIL() << "this test needs cat on PATH";
    }
    const test::Outcome outcome = test::run(under_the_hostile_runner(ENOSYS, {*cat, "/proc/self/status"}));

    ASSERT_TRUE(exited_with(outcome.wait_status, 0)) << outcome.err;
    // Every signal blocked, the C library's own among them, but SIGKILL and
    // SIGSTOP, which cannot be; and those three ignored.
    const std::string blocked = proc_field(outcome.out, "SigBlk:\t");
    for (int signal = 1; signal <= static_cast<int>(blocked.size()) * 4; ++signal) {
        EXPECT_EQ(in_mask(blocked, signal), signal != SIGKILL && signal != SIGSTOP) << "signal " << signal;
    }
    const std::string ignored = proc_field(outcome.out, "SigIgn:\t");
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGCHLD}) {
        EXPECT_TRUE(in_mask(ignored, signal)) << "signal " << signal;
    }
}

struct RefusalCase {
    const char* name;
    int error;  // what close_range fails with
};

class HostileRunner : public testing::TestWithParam<RefusalCase> {};

// The whole suite again, but this test, under a runner that ignores
// SIGPIPE, SIGXFSZ and SIGCHLD, blocks every signal, allows core files and
// refuses close_range with the case's error.
TEST_P(HostileRunner, LeavesTheSuitePassing)
{
    if (const auto why = hostile_runner_cannot_run()) {
        GTEST_SKIP() << *why;
    }
    test::Spawn spawn = under_the_hostile_runner(
        GetParam().error,
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=-*HostileRunner*"});
    // Longer than a nested case's own limit, so that a nested case that
    // hangs is reported by that case, and shorter than this test's timeout
    // (tests/CMakeLists.txt).
    spawn.time_limit = std::chrono::seconds(SUBSTRING_DEMO_SUITE_LIMIT);

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 0)) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("[  PASSED  ]"), std::string::npos) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(CloseRangeRefused, HostileRunner,
                         testing::Values(RefusalCase{.name = "ENOSYS", .error = ENOSYS},
                                         RefusalCase{.name = "EINVAL", .error = EINVAL},
                                         RefusalCase{.name = "EPERM", .error = EPERM}),
                         case_name<RefusalCase>);

}  // namespace
