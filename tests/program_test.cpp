// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Black-box tests of the built program: everything it does shows at the
// process boundary, in its output, its exit status and what it leaves unread.

#include "argument_cases.hpp"
#include "spawn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* program = SUBSTRING_DEMO_PROGRAM;
constexpr std::string_view expected_output = "plane\nplane landed on time.\n";

testing::AssertionResult exited_with(int wait_status, int code)
{
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << test::describe(wait_status) << ", expected exit status " << code;
}

// The command that runs the program: the program itself, or, in a build
// for another architecture, the build's emulator with the program.
std::vector<std::string> program_command()
{
    std::vector<std::string> command = {SUBSTRING_DEMO_EMULATOR};
    command.emplace_back(program);
    return command;
}

test::Spawn program_with(std::vector<std::string> args = {})
{
    test::Spawn spawn;
    spawn.argv = program_command();
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    return spawn;
}

// Names each case of a table after its `name` field.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& case_info)
{
    return case_info.param.name;
}

// Calls undo when it goes out of scope, so that what a case changed in this
// process is put back however the case ends.
template <typename Undo>
class Restore {
public:
    explicit Restore(Undo undo) : undo_(std::move(undo)) {}
    Restore(const Restore&) = delete;
    Restore(Restore&&) = delete;
    Restore& operator=(const Restore&) = delete;
    Restore& operator=(Restore&&) = delete;
    ~Restore() { undo_(); }

private:
    Undo undo_;
};

// Sets an environment variable, or unsets it for a null value, until the
// object returned goes out of scope, and then puts it back as it was.
auto environment_variable(const char* name, const char* value)
{
    const char* was = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): the tests run on one thread
    auto undo = [name, saved = was != nullptr ? std::optional<std::string>(was) : std::nullopt] {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests run on one thread
        static_cast<void>(saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name));
    };
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests run on one thread
    if ((value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name)) != 0) {
        ADD_FAILURE() << "cannot set " << name << ": " << std::strerror(errno);
    }
    return Restore<decltype(undo)>(std::move(undo));
}

// Why a case that leaves one of the program's standard descriptors closed
// cannot hold here, if it cannot: a library preloaded into every program
// (LD_PRELOAD, as faketime and fakeroot set it) may open a file as the
// program starts, which takes the lowest free number, and the program would
// write into that. The probe, built and started as the program is and with
// the case's descriptors, tells by its exit status which of 0 to 2 it found
// open.
std::optional<std::string> closed_descriptor_taken(const test::Spawn& spawn)
{
    test::Spawn probe = spawn;
    probe.argv = {SUBSTRING_DEMO_EMULATOR};
    probe.argv.emplace_back(SUBSTRING_DEMO_DESCRIPTOR_PROBE);
    const test::Outcome outcome = test::run(probe);
    if (!WIFEXITED(outcome.wait_status)) {
        return "the descriptor probe ended by " + test::describe(outcome.wait_status);
    }
    const std::array<bool, 3> closed{spawn.input_closed, spawn.out == test::Sink::closed,
                                     spawn.err == test::Sink::closed};
    for (unsigned fd = 0; fd < closed.size(); ++fd) {
        if (closed.at(fd) && (static_cast<unsigned>(WEXITSTATUS(outcome.wait_status)) & (1U << fd)) != 0) {
            const char* preload = std::getenv("LD_PRELOAD");  // NOLINT(concurrency-mt-unsafe): one thread
            return "descriptor " + std::to_string(fd) +
                   ", which this case leaves closed, is open as a program starts here (LD_PRELOAD=" +
                   (preload != nullptr ? preload : "") + "): a library loaded into it has taken the number";
        }
    }
    return std::nullopt;
}

TEST(Output, IsExactlyTheTwoLinesAndNothingElse)
{
    const test::Outcome outcome = test::run(program_with());

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.out.size(), 28U);
    EXPECT_EQ(outcome.err, "");
}

using test::ArgumentCase;

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AreIgnored)
{
    const test::Outcome outcome = test::run(program_with(GetParam().args));

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Arguments, testing::ValuesIn(test::argument_cases()), case_name<ArgumentCase>);

TEST(Input, WaitingDataIsLeftUnread)
{
    test::Spawn spawn = program_with();
    spawn.input = "The airplane landed on time.\nsome more input\n";

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.unread, spawn.input);
}

TEST(Input, ClosedStandardInputChangesNothing)
{
    test::Spawn spawn = program_with();
    spawn.input_closed = true;
    if (const auto taken = closed_descriptor_taken(spawn)) {
        GTEST_SKIP() << *taken;
    }

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.err, "");
}

// Runs the program under strace with the given options. LeakSanitizer
// cannot work under ptrace, so a sanitized program is told to leave leak
// checking out of this one run.
test::Spawn program_under_strace(std::vector<std::string> options)
{
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    const std::string leak_checking_off =
        std::string("ASAN_OPTIONS=") + (asan_options != nullptr ? asan_options : "") + ":detect_leaks=0";
    test::Spawn spawn;
    spawn.argv = {"strace"};
    spawn.argv.insert(spawn.argv.end(), options.begin(), options.end());
    spawn.argv.insert(spawn.argv.end(), {"-E", leak_checking_off, "--"});
    const std::vector<std::string> command = program_command();
    spawn.argv.insert(spawn.argv.end(), command.begin(), command.end());
    return spawn;
}

test::Outcome run_needing_strace(const test::Spawn& spawn)
{
    if (!test::find_program("strace")) {
        throw std::runtime_error("this test needs strace (Debian package strace) on PATH");
    }
    return test::run(spawn);
}

// strace's options for a quiet, unaligned trace of every call that writes,
// with no signals and strings in full.
std::vector<std::string> trace_writes()
{
    return {"-qq", "-a1", "-s256", "-esignal=none", "-etrace=write,writev,pwrite64,pwritev,pwritev2"};
}

// The calls on descriptor fd among those that strace reports, one a line: the
// lines that start with a call's name and then "(fd,".
std::vector<std::string> calls_on(const std::string& trace, int fd)
{
    const std::string on_fd = "(" + std::to_string(fd) + ",";
    std::vector<std::string> calls;
    std::istringstream stream(trace);
    for (std::string line; std::getline(stream, line);) {
        const std::size_t name_end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
        if (name_end != 0 && name_end != std::string::npos && line.compare(name_end, on_fd.size(), on_fd) == 0) {
            calls.push_back(line);
        }
    }
    return calls;
}

TEST(Flushing, EachLineIsOneWriteMadeAsSoonAsItIsComplete)
{
    const test::Outcome outcome = run_needing_strace(program_under_strace(trace_writes()));

    ASSERT_TRUE(exited_with(outcome.wait_status, 0)) << outcome.err;
    // Standard output is a pipe here, so any line held back in a buffer would
    // show as one write of both lines, or a write made only at exit.
    EXPECT_EQ(outcome.out, expected_output);
    const std::vector<std::string> expected_calls = {
        R"(write(1, "plane\n", 6) = 6)",
        R"(write(1, "plane landed on time.\n", 22) = 22)",
    };
    EXPECT_EQ(calls_on(outcome.err, STDOUT_FILENO), expected_calls);
}

std::string write_error_line(int error)
{
    return std::string("substring-demo: write error: ") + std::strerror(error) + "\n";
}

struct WriteErrorCase {
    const char* name;
    test::Sink out = test::Sink::capture;
    test::Sink err = test::Sink::capture;
    std::vector<int> ignored_signals{};
    std::vector<int> blocked_signals{};
    std::optional<rlim_t> file_size_limit{};
    bool close_fails = false;  // the close of standard output fails with EIO (under strace)
    int error = 0;             // the errno whose text the message gives
    std::string kept{};        // what standard output holds after the run
};

void PrintTo(const WriteErrorCase& write_error_case, std::ostream* out)
{
    *out << write_error_case.name;
}

class WriteErrors : public testing::TestWithParam<WriteErrorCase> {};

// Which of the program's close calls, counted from 1, closes standard
// output. A dynamically linked program's loader makes close calls of its own
// before main, and fails outright if one of those fails, so a fault meant
// for the program's close of standard output has to be aimed at that one.
int close_of_standard_output()
{
    const test::Outcome outcome =
        run_needing_strace(program_under_strace({"-qq", "-a1", "-esignal=none", "-etrace=close"}));
    std::istringstream trace(outcome.err);
    int closes = 0;
    for (std::string line; std::getline(trace, line);) {
        if (line.starts_with("close(")) {
            ++closes;
            if (line.starts_with("close(1)")) {
                return closes;
            }
        }
    }
    ADD_FAILURE() << "the program never closed standard output:\n" << outcome.err;
    return 0;
}

TEST_P(WriteErrors, ExitWithStatusOneAndSayWhy)
{
    const WriteErrorCase& param = GetParam();
    // The trace itself goes to /dev/null, so standard error holds only what
    // the program wrote there.
    test::Spawn spawn = param.close_fails
                            ? program_under_strace({"-o/dev/null", "-einject=close:error=EIO:when=" +
                                                                       std::to_string(close_of_standard_output())})
                            : program_with();
    spawn.out = param.out;
    spawn.err = param.err;
    spawn.ignored_signals = param.ignored_signals;
    spawn.blocked_signals = param.blocked_signals;
    spawn.file_size_limit = param.file_size_limit;
    if (const auto taken = closed_descriptor_taken(spawn)) {
        GTEST_SKIP() << *taken;
    }

    const test::Outcome outcome = param.close_fails ? run_needing_strace(spawn) : test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 1));
    EXPECT_EQ(outcome.out, param.kept);
    if (param.err == test::Sink::capture) {
        EXPECT_EQ(outcome.err, write_error_line(param.error));
    }
}

// Each case makes one way of losing output: the first line lost, so the
// second is never written; the second line lost or cut short after the
// first was kept; and both kept but the close failing. A gone reader or a
// file-size limit is reported when its signal is ignored or blocked; at its
// default action the signal ends the run.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteErrors,
    testing::Values(
        WriteErrorCase{.name = "StandardOutputClosed", .out = test::Sink::closed, .error = EBADF},
        WriteErrorCase{.name = "StandardOutputFull", .out = test::Sink::full_device, .error = ENOSPC},
        WriteErrorCase{.name = "ReaderGoneWithSigpipeIgnored",
                       .out = test::Sink::broken_pipe,
                       .ignored_signals = {SIGPIPE},
                       .error = EPIPE},
        WriteErrorCase{.name = "ReaderGoneWithSigpipeBlocked",
                       .out = test::Sink::broken_pipe,
                       .blocked_signals = {SIGPIPE},
                       .error = EPIPE},
        WriteErrorCase{
            .name = "BothOutputsClosed", .out = test::Sink::closed, .err = test::Sink::closed, .error = EBADF},
        WriteErrorCase{.name = "FullAndStandardErrorClosed",
                       .out = test::Sink::full_device,
                       .err = test::Sink::closed,
                       .error = ENOSPC},
        WriteErrorCase{.name = "FileLimitBeforeFirstLine",
                       .out = test::Sink::file,
                       .ignored_signals = {SIGXFSZ},
                       .file_size_limit = 0,
                       .error = EFBIG},
        WriteErrorCase{.name = "FileLimitAfterFirstLine",
                       .out = test::Sink::file,
                       .ignored_signals = {SIGXFSZ},
                       .file_size_limit = 6,
                       .error = EFBIG,
                       .kept = "plane\n"},
        WriteErrorCase{.name = "FileLimitAfterFirstLineWithSigxfszBlocked",
                       .out = test::Sink::file,
                       .blocked_signals = {SIGXFSZ},
                       .file_size_limit = 6,
                       .error = EFBIG,
                       .kept = "plane\n"},
        WriteErrorCase{.name = "FileLimitInSecondLine",
                       .out = test::Sink::file,
                       .ignored_signals = {SIGXFSZ},
                       .file_size_limit = 10,
                       .error = EFBIG,
                       .kept = "plane\nplan"},
        WriteErrorCase{.name = "CloseFails", .close_fails = true, .error = EIO, .kept = std::string(expected_output)}),
    case_name<WriteErrorCase>);

TEST(WriteErrors, MessageIsOneWrite)
{
    test::Spawn spawn = program_under_strace(trace_writes());
    spawn.out = test::Sink::full_device;

    const test::Outcome outcome = run_needing_strace(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 1));
    // strace and the program share standard error, so the message shows in
    // the middle of the trace line of the one write that carries it.
    const std::vector<std::string> calls = calls_on(outcome.err, STDERR_FILENO);
    ASSERT_EQ(calls.size(), 1U) << outcome.err;
    const std::string whole_line = R"(write(2, "substring-demo: write error: No space left on device\n", 53)";
    EXPECT_EQ(calls[0].substr(0, whole_line.size()), whole_line) << outcome.err;
}

struct SignalCase {
    const char* name;
    test::Sink out = test::Sink::capture;
    test::Sink err = test::Sink::capture;
    std::optional<rlim_t> file_size_limit{};
    int signal = 0;      // the signal that ends the run
    std::string kept{};  // what standard output holds after the run
};

void PrintTo(const SignalCase& signal_case, std::ostream* out)
{
    *out << signal_case.name;
}

class SignalsAtTheirDefault : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalsAtTheirDefault, EndTheRun)
{
    const SignalCase& param = GetParam();
#ifdef SUBSTRING_DEMO_VALGRIND_LOG_FD
    if (param.file_size_limit) {
        GTEST_SKIP() << "valgrind writes a file of its own as it starts, which the limit's signal stops before the "
                        "program runs; the same limit with SIGXFSZ ignored runs here";
    }
#endif
    test::Spawn spawn = program_with();
    spawn.out = param.out;
    spawn.err = param.err;
    spawn.file_size_limit = param.file_size_limit;

    const test::Outcome outcome = test::run(spawn);

    ASSERT_TRUE(WIFSIGNALED(outcome.wait_status)) << test::describe(outcome.wait_status);
    EXPECT_EQ(WTERMSIG(outcome.wait_status), param.signal);
    EXPECT_EQ(outcome.out, param.kept);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalsAtTheirDefault,
    testing::Values(SignalCase{.name = "ReaderGone", .out = test::Sink::broken_pipe, .signal = SIGPIPE},
                    SignalCase{.name = "FileLimitAfterFirstLine",
                               .out = test::Sink::file,
                               .file_size_limit = 6,
                               .signal = SIGXFSZ,
                               .kept = "plane\n"},
                    // The message about a full device goes to a pipe with no reader.
                    SignalCase{.name = "ErrorReaderGone",
                               .out = test::Sink::full_device,
                               .err = test::Sink::broken_pipe,
                               .signal = SIGPIPE}),
    case_name<SignalCase>);

// The harness itself: what it refuses, and what it keeps from the child.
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
    test::ScratchDirectory directory(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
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

// The whole of a small file, or nothing where it cannot be read.
std::string read_text(const std::string& path)
{
    std::string text;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    constexpr std::size_t chunk = 4096;
    std::array<char, chunk> buffer{};
    for (ssize_t got = 0; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// A process's state and process group, from /proc; none if it has ended
// or is waiting to be reaped.
struct LiveProcess {
    pid_t pid = 0;
    pid_t group = 0;
};

std::optional<LiveProcess> live_process(const std::string& pid)
{
    // The fields after the command's name, which ends in the last ')':
    // state, parent, process group.
    const std::string stat = read_text("/proc/" + pid + "/stat");
    std::istringstream fields(stat.substr(std::min(stat.rfind(')') + 1, stat.size())));
    char state = 0;
    pid_t parent = 0;
    LiveProcess process{.pid = std::stoi(pid)};
    if (fields >> state >> parent >> process.group && state != 'Z' && state != 'X') {
        return process;
    }
    return std::nullopt;
}

bool is_alive(pid_t pid)
{
    return live_process(std::to_string(pid)).has_value();
}

// The processes of a process group that are still alive.
std::vector<pid_t> live_processes_of_group(pid_t group)
{
    std::vector<pid_t> live;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (const auto process = live_process(name); process && process->group == group) {
            live.push_back(process->pid);
        }
    }
    return live;
}

TEST(Harness, ChildStillRunningAtItsTimeLimitIsKilledWithWhatItStartedAndReported)
{
    // A shell that starts a process of its own, says its pid, and waits.
    test::ScratchDirectory directory(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    const std::string pid_file = directory.add_file("pid", "", S_IRUSR | S_IWUSR);
    test::Spawn spawn;
    constexpr std::chrono::seconds time_limit(1);
    spawn.argv = {"sh", "-c", "sleep 1000 & echo $$ $! >\"$0\"; wait", pid_file};
    spawn.time_limit = time_limit;

    std::string message;
    try {
        test::run(spawn);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }

    EXPECT_EQ(message, "sh was still running after 1 s, and was killed");
    std::istringstream said(read_text(pid_file));
    pid_t pid = 0;
    pid_t sleep_pid = 0;
    ASSERT_TRUE(said >> pid >> sleep_pid) << "the shell never said its pids";
    // Reaped: no longer a child of this process, whatever other children
    // this process has (a runner may have left it some).
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // The shell led a process group of its own, and its sleep is gone with
    // it. A process sent SIGKILL still takes a moment to die, so its group
    // is given a few seconds to empty; a sleep that was never killed would
    // outlast them by far.
    std::vector<pid_t> left = live_processes_of_group(pid);
    constexpr auto grace = std::chrono::seconds(10);
    constexpr auto poll_interval = std::chrono::milliseconds(10);
    for (const auto until = std::chrono::steady_clock::now() + grace;
         !left.empty() && std::chrono::steady_clock::now() < until; left = live_processes_of_group(pid)) {
        std::this_thread::sleep_for(poll_interval);
    }
    EXPECT_EQ(left, std::vector<pid_t>{});
    EXPECT_FALSE(is_alive(sleep_pid));
}

TEST(Harness, ChildGetsOnlyItsStandardDescriptors)
{
    // Descriptors that are not close-on-exec, as a runner may leave them: a
    // pipe, and a copy of it as high as the limit on open descriptors allows
    // (up to 1023), with the soft limit then lowered far below that.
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
    constexpr rlim_t lowered_limit = 64;
    const rlimit lowered{.rlim_cur = std::min(static_cast<rlim_t>(far), lowered_limit), .rlim_max = limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0) << std::strerror(errno);
    const Restore restore_limit([limit] { ::setrlimit(RLIMIT_NOFILE, &limit); });
    // A preloaded library (LD_PRELOAD, as faketime and fakeroot set it) may
    // open files of its own in ls; this case is about what ls inherits.
    const auto no_preload = environment_variable("LD_PRELOAD", nullptr);
    test::Spawn spawn;
    spawn.argv = {"ls", "-1", "/proc/self/fd"};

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
    // The masks are hexadecimal, bit N-1 for signal N: only what the case
    // asked for is ignored, and nothing is blocked, whatever this process
    // ignores or blocks.
    EXPECT_EQ(std::stoull(proc_field(outcome.out, "SigIgn:"), nullptr, 16), 1ULL << (SIGPIPE - 1));
    EXPECT_EQ(std::stoull(proc_field(outcome.out, "SigBlk:"), nullptr, 16), 0ULL);
    std::istringstream core_limit(proc_field(outcome.out, "Max core file size"));
    std::string soft;
    core_limit >> soft;
    EXPECT_EQ(soft, "0");
}

// The scratch files that a case's output goes to. The directory is a
// ScratchDirectory (mode 0700) beside the suite's binary, which each case
// makes as hostile as it needs.
test::ScratchDirectory scratch_beside_the_suite()
{
    return test::ScratchDirectory(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

struct TmpdirCase {
    const char* name;
    const char* made = "";          // under the scratch directory, what TMPDIR names: "" is the directory itself
    mode_t mode = S_IRWXU;          // the scratch directory's mode
    bool another_owner = false;     // the scratch directory given to another user
    const char* refusal = nullptr;  // why TMPDIR is passed over; none if it is used
};

void PrintTo(const TmpdirCase& tmpdir_case, std::ostream* out)
{
    *out << tmpdir_case.name;
}

class Tmpdir : public testing::TestWithParam<TmpdirCase> {};

TEST_P(Tmpdir, IsUsedOnlyWhereNoOneElseCanReachIt)
{
    const TmpdirCase& param = GetParam();
    test::ScratchDirectory directory = scratch_beside_the_suite();
    std::string tmpdir = directory.path();
    if (std::string_view(param.made) == "file") {
        tmpdir = directory.add_file("file", "", S_IRUSR | S_IWUSR);
    } else if (std::string_view(param.made) == "missing") {
        tmpdir += "/missing";
    }
    ASSERT_EQ(::chmod(directory.path().c_str(), param.mode), 0) << std::strerror(errno);
    constexpr uid_t nobody = 65534;
    if (param.another_owner) {
        ASSERT_EQ(::chown(directory.path().c_str(), nobody, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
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

// Only root can give a directory to another user, so only a suite run as
// root has that row.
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
    };
    if (::geteuid() == 0) {
        cases.push_back(
            TmpdirCase{.name = "OwnedByAnotherUser", .another_owner = true, .refusal = "belongs to another user"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Tmpdir, testing::ValuesIn(tmpdir_cases()), case_name<TmpdirCase>);

TEST(Scratch, FileIsPrivateAndHasNoName)
{
    test::ScratchDirectory directory = scratch_beside_the_suite();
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

void PrintTo(const TakenNameCase& taken_case, std::ostream* out)
{
    *out << taken_case.name;
}

class TakenName : public testing::TestWithParam<TakenNameCase> {};

// A name that someone made first is never used, nor what it leads to.
TEST_P(TakenName, IsNeverUsed)
{
    const TakenNameCase& param = GetParam();
    test::ScratchDirectory directory = scratch_beside_the_suite();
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
    EXPECT_EQ(read_text(planted), "someone else's\n");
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
    test::ScratchDirectory directory = scratch_beside_the_suite();
    // A umask that would take every bit away from a mode given at creation.
    const mode_t umask_was = ::umask(ALLPERMS);
    const Restore restore_umask([umask_was] { ::umask(umask_was); });

    const std::string file = directory.add_file("file", "text\n", S_IRWXU | S_IRGRP | S_IXGRP);

    struct stat status{};
    ASSERT_EQ(::stat(file.c_str(), &status), 0) << std::strerror(errno);
    EXPECT_EQ(status.st_mode & ALLPERMS, S_IRWXU | S_IRGRP | S_IXGRP);
}

struct RefusalCase {
    const char* name;
    int error;  // what close_range fails with
};

void PrintTo(const RefusalCase& refusal_case, std::ostream* out)
{
    *out << refusal_case.name;
}

class HostileRunner : public testing::TestWithParam<RefusalCase> {};

// The whole suite again, but this test, under a runner that ignores
// SIGPIPE, SIGXFSZ and SIGCHLD, blocks every signal, allows core files and
// refuses close_range with the case's error.
TEST_P(HostileRunner, LeavesTheSuitePassing)
{
#ifdef SUBSTRING_DEMO_VALGRIND_LOG_FD
    GTEST_SKIP() << "under memcheck this would run every case under valgrind a second time, and valgrind cannot "
                    "apply the runner's seccomp filter to the programs it runs";
#endif
    if (program_command().size() > 1) {
        GTEST_SKIP() << "qemu-user refuses the runner's seccomp filter, and could not exec the suite from it";
    }
    test::Spawn spawn;
    spawn.argv = {SUBSTRING_DEMO_HOSTILE_RUNNER, std::to_string(GetParam().error),
                  std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=-*HostileRunner*"};
    // Longer than a nested case's own limit, so that a nested case that
    // hangs is reported by that case, and shorter than this test's timeout.
    constexpr std::chrono::seconds nested_suite_limit(45);
    spawn.time_limit = nested_suite_limit;

    const test::Outcome outcome = test::run(spawn);

    // The runner's own status for a target whose seccomp architecture it
    // does not know.
    constexpr int runner_cannot_apply_here = 77;
    if (exited_with(outcome.wait_status, runner_cannot_apply_here)) {
        GTEST_SKIP() << outcome.err;
    }
    EXPECT_TRUE(exited_with(outcome.wait_status, 0)) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("[  PASSED  ]"), std::string::npos) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(CloseRangeRefused, HostileRunner,
                         testing::Values(RefusalCase{.name = "ENOSYS", .error = ENOSYS},
                                         RefusalCase{.name = "EINVAL", .error = EINVAL},
                                         RefusalCase{.name = "EPERM", .error = EPERM}),
                         case_name<RefusalCase>);

}  // namespace
