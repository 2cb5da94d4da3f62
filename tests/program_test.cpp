// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Black-box tests of the built program: everything it does shows at the
// process boundary, in its output, its exit status and what it leaves unread.

#include "argument_cases.hpp"
#include "spawn.hpp"
#include "suite.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test::case_name;
using test::exited_with;
using test::expected_output;
using test::PrintTo;
using test::program_with;
using test::write_error;

// Which of descriptors 0 to 2 are open as a program starts that is run as
// spawn runs one: a probe, built and started as the program is, tells by
// its exit status.
std::array<bool, 3> open_as_a_program_starts(const test::Spawn& spawn)
{
    test::Spawn probe = spawn;
    probe.argv = test::target_command(SUBSTRING_DEMO_DESCRIPTOR_PROBE);
    const test::Outcome outcome = test::run(probe);
    if (!WIFEXITED(outcome.wait_status)) {
        throw std::runtime_error("the descriptor probe ended by " + test::describe(outcome.wait_status));
    }
    const auto open = static_cast<unsigned>(WEXITSTATUS(outcome.wait_status));
    return {(open & 1U) != 0, (open & 2U) != 0, (open & 4U) != 0};
}

// Has the descriptors that a case leaves closed closed as the program
// starts, or says why they cannot be. A library preloaded into every
// program (LD_PRELOAD, as faketime and fakeroot set it) may open a file as
// the program starts, which takes the lowest free number, and the program
// would write into that: then the program runs without LD_PRELOAD, and the
// case says so.
std::optional<std::string> keep_closed(test::Spawn& spawn)
{
    const std::array<bool, 3> closed{spawn.input_closed, spawn.out == test::Sink::closed,
                                     spawn.err == test::Sink::closed};
    const auto taken = [&closed](const std::array<bool, 3>& open) -> std::optional<unsigned> {
        for (unsigned fd = 0; fd < closed.size(); ++fd) {
            if (closed.at(fd) && open.at(fd)) {
                return fd;
            }
        }
        return std::nullopt;
    };
    const std::optional<unsigned> fd = taken(open_as_a_program_starts(spawn));
    if (!fd) {
        return std::nullopt;
    }
    const char* preload = std::getenv("LD_PRELOAD");  // NOLINT(concurrency-mt-unsafe): the tests run on one thread
    const std::string what = "descriptor " + std::to_string(*fd) +
                             ", which this case leaves closed, is open as a program starts here with LD_PRELOAD=" +
                             (preload != nullptr ? preload : "");
    spawn.unset.emplace_back("LD_PRELOAD");
    if (taken(open_as_a_program_starts(spawn))) {
        return what + ", and without it too";
    }
    std::cout << "note: " << what
              << " (a library loaded into it has taken the number), so the program runs without it\n";
    return std::nullopt;
}

TEST(Output, IsExactlyTheTwoLinesAndNothingElse)
{
    const test::Outcome outcome = test::run(program_with());

    EXPECT_TRUE(exited_with(outcome.wait_status, test::exit_written));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.out.size(), 28U);
    EXPECT_EQ(outcome.err, "");
}

using test::ArgumentCase;

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AreIgnored)
{
    const test::Outcome outcome = test::run(program_with(GetParam().args));

    EXPECT_TRUE(exited_with(outcome.wait_status, test::exit_written));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Arguments, testing::ValuesIn(test::argument_cases()), case_name<ArgumentCase>);

TEST(Input, WaitingDataIsLeftUnread)
{
    test::Spawn spawn = program_with();
    spawn.input = "The airplane landed on time.\nsome more input\n";

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, test::exit_written));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.unread, spawn.input);
}

TEST(Input, ClosedStandardInputChangesNothing)
{
    test::Spawn spawn = program_with();
    spawn.input_closed = true;
    if (const auto why = keep_closed(spawn)) {
        FAIL() << *why;
    }

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, test::exit_written));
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
    const std::vector<std::string> command = test::target_command(test::program);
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
// lines that start with a call's name and then "(fd,". A call that failed
// ends in its error's name ("= -1 ENOSPC"): strace describes the error after
// it in the runner's language.
std::vector<std::string> calls_on(const std::string& trace, int fd)
{
    const std::string on_fd = "(" + std::to_string(fd) + ",";
    std::vector<std::string> calls;
    std::istringstream stream(trace);
    for (std::string line; std::getline(stream, line);) {
        const std::size_t name_end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
        if (name_end != 0 && name_end != std::string::npos && line.compare(name_end, on_fd.size(), on_fd) == 0) {
            constexpr std::string_view failure = ") = -1 E";
            const std::size_t failed = line.rfind(failure);
            calls.push_back(failed == std::string::npos ? line
                                                        : line.substr(0, line.find(' ', failed + failure.size())));
        }
    }
    return calls;
}

// How strace's line for the write of a line (ended by a newline) to
// descriptor fd starts: up to the count of bytes asked for.
std::string write_call(int fd, const std::string& line)
{
    return "write(" + std::to_string(fd) + R"(, ")" + line.substr(0, line.size() - 1) + R"(\n", )" +
           std::to_string(line.size());
}

// strace's line for the write of a line of the output to standard output,
// that returned result: the bytes written, or "-1 ENOSPC".
std::string write_of(const std::string& line, const std::string& result)
{
    return write_call(STDOUT_FILENO, line) + ") = " + result;
}

// The same for a write that wrote the whole line.
std::string write_of(const std::string& line)
{
    return write_of(line, std::to_string(line.size()));
}

std::string first_line()
{
    return test::expected_lines().at(0);
}

std::string second_line()
{
    return test::expected_lines().at(1);
}

struct FlushingCase {
    const char* name;
    test::Sink out;
    std::string kept;  // what standard output holds after the run
};

class Flushing : public testing::TestWithParam<FlushingCase> {};

// Any line held back in a buffer would show as one write of both lines, or a
// write made only at exit; a line cut in two, as two writes.
TEST_P(Flushing, EachLineIsOneWriteMadeAsSoonAsItIsComplete)
{
    test::Spawn spawn = program_under_strace(trace_writes());
    spawn.out = GetParam().out;

    test::Outcome outcome;
    try {
        outcome = run_needing_strace(spawn);
    } catch (const test::Unavailable& unavailable) {
        GTEST_SKIP() << unavailable.what();
    }

    ASSERT_TRUE(exited_with(outcome.wait_status, test::exit_written)) << outcome.err;
    EXPECT_EQ(outcome.out, GetParam().kept);
    const std::vector<std::string> expected_calls = {write_of(first_line()), write_of(second_line())};
    EXPECT_EQ(calls_on(outcome.err, STDOUT_FILENO), expected_calls);
}

// Each kind of standard output on which the manual page promises one write
// a line; a terminal turns each newline into a carriage return and a
// newline.
INSTANTIATE_TEST_SUITE_P(
    Table, Flushing,
    testing::Values(FlushingCase{.name = "Pipe", .out = test::Sink::capture, .kept = std::string(expected_output)},
                    FlushingCase{.name = "File", .out = test::Sink::file, .kept = std::string(expected_output)},
                    FlushingCase{
                        .name = "Terminal", .out = test::Sink::terminal, .kept = test::with_crlf(expected_output)}),
    case_name<FlushingCase>);

std::string write_error_line(int error)
{
    return std::string(write_error) + std::strerror(error) + "\n";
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
    if (const auto why = keep_closed(spawn)) {
        FAIL() << *why;
    }

    const test::Outcome outcome = param.close_fails ? run_needing_strace(spawn) : test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, test::exit_lost_write));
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
                       .file_size_limit = first_line().size(),
                       .error = EFBIG,
                       .kept = first_line()},
        WriteErrorCase{.name = "FileLimitAfterFirstLineWithSigxfszBlocked",
                       .out = test::Sink::file,
                       .blocked_signals = {SIGXFSZ},
                       .file_size_limit = first_line().size(),
                       .error = EFBIG,
                       .kept = first_line()},
        WriteErrorCase{.name = "FileLimitInSecondLine",
                       .out = test::Sink::file,
                       .ignored_signals = {SIGXFSZ},
                       .file_size_limit = first_line().size() + 4,
                       .error = EFBIG,
                       .kept = std::string(expected_output.substr(0, first_line().size() + 4))},
        WriteErrorCase{.name = "CloseFails", .close_fails = true, .error = EIO, .kept = std::string(expected_output)}),
    case_name<WriteErrorCase>);

struct LostLineCase {
    const char* name;
    test::Sink out;
    std::optional<rlim_t> file_size_limit{};
    std::vector<std::string> writes;  // the writes to standard output, as strace shows them
    int error = 0;                    // the errno whose text the message on standard error gives
};

class LostLine : public testing::TestWithParam<LostLineCase> {};

// Once a write fails, the program writes nothing more to standard output,
// and says so on standard error, in one write.
TEST_P(LostLine, EndsTheOutputAndIsReportedInOneWrite)
{
    const LostLineCase& param = GetParam();
    test::Spawn spawn = program_under_strace(trace_writes());
    spawn.out = param.out;
    spawn.ignored_signals = {SIGXFSZ};
    spawn.file_size_limit = param.file_size_limit;

    const test::Outcome outcome = run_needing_strace(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, test::exit_lost_write));
    EXPECT_EQ(calls_on(outcome.err, STDOUT_FILENO), param.writes) << outcome.err;
    // strace and the program share standard error, so the message shows in
    // the middle of the trace line of the one write that carries it.
    const std::vector<std::string> calls = calls_on(outcome.err, STDERR_FILENO);
    ASSERT_EQ(calls.size(), 1U) << outcome.err;
    const std::string whole_line = write_call(STDERR_FILENO, write_error_line(param.error));
    EXPECT_EQ(calls[0].substr(0, whole_line.size()), whole_line) << outcome.err;
}

// The first line lost, so the second is never written; the second lost
// after the first was kept.
INSTANTIATE_TEST_SUITE_P(Table, LostLine,
                         testing::Values(LostLineCase{.name = "First",
                                                      .out = test::Sink::full_device,
                                                      .writes = {write_of(first_line(), "-1 ENOSPC")},
                                                      .error = ENOSPC},
                                         LostLineCase{
                                             .name = "Second",
                                             .out = test::Sink::file,
                                             .file_size_limit = first_line().size(),
                                             .writes = {write_of(first_line()), write_of(second_line(), "-1 EFBIG")},
                                             .error = EFBIG}),
                         case_name<LostLineCase>);

struct SignalCase {
    const char* name;
    test::Sink out = test::Sink::capture;
    test::Sink err = test::Sink::capture;
    std::optional<rlim_t> file_size_limit{};
    int signal = 0;      // the signal that ends the run
    std::string kept{};  // what standard output holds after the run
};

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
                               .file_size_limit = first_line().size(),
                               .signal = SIGXFSZ,
                               .kept = first_line()},
                    // The message about a full device goes to a pipe with no reader.
                    SignalCase{.name = "ErrorReaderGone",
                               .out = test::Sink::full_device,
                               .err = test::Sink::broken_pipe,
                               .signal = SIGPIPE}),
    case_name<SignalCase>);

}  // namespace
