// Black-box tests of the built program: everything it does shows at the
// process boundary, in its output, its exit status and what it leaves unread.

#include "spawn.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/wait.h>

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

test::Spawn program_with(std::vector<std::string> args = {})
{
    test::Spawn spawn;
    spawn.argv.emplace_back(program);
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    return spawn;
}

// Names each case of a table after its `name` field.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& case_info)
{
    return case_info.param.name;
}

TEST(Output, IsExactlyTheTwoLinesAndNothingElse)
{
    const test::Outcome outcome = test::run(program_with());

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.out.size(), 28U);
    EXPECT_EQ(outcome.err, "");
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const ArgumentCase& argument_case, std::ostream* out)
{
    *out << argument_case.name;
}

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AreIgnored)
{
    const test::Outcome outcome = test::run(program_with(GetParam().args));

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Arguments,
                         testing::Values(ArgumentCase{"Help", {"--help"}}, ArgumentCase{"Version", {"--version"}},
                                         ArgumentCase{"UnknownOptions", {"-x", "--no-such-option", "-"}},
                                         ArgumentCase{"EndOfOptions", {"--", "file"}}, ArgumentCase{"Empty", {""}},
                                         ArgumentCase{"FormatDirectives", {"%s%n%x", "%"}},
                                         ArgumentCase{"NotText", {"\xff\xfe", "\x01\x7f"}},
                                         ArgumentCase{"ANamedFile", {"/etc/hostname"}},
                                         ArgumentCase{"Many", std::vector<std::string>(10000, "argument")}),
                         case_name<ArgumentCase>);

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

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 0));
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.err, "");
}

// The calls on file descriptor 1 among those that strace reports, one a line.
std::vector<std::string> calls_on_standard_output(const std::string& trace)
{
    static const std::regex on_fd_1(R"(^\w+\(1,)");
    std::vector<std::string> calls;
    std::istringstream stream(trace);
    for (std::string line; std::getline(stream, line);) {
        if (std::regex_search(line, on_fd_1)) {
            calls.push_back(line);
        }
    }
    return calls;
}

TEST(Flushing, EachLineIsOneWriteMadeAsSoonAsItIsComplete)
{
    // LeakSanitizer cannot work under ptrace, so a sanitized program is told
    // to leave leak checking out of this one run.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    const std::string leak_checking_off =
        std::string("ASAN_OPTIONS=") + (asan_options != nullptr ? asan_options : "") + ":detect_leaks=0";
    test::Spawn spawn;
    // Quiet, unaligned, no signals, and only the calls that write.
    spawn.argv = {"strace", "-qq", "-a1", "-esignal=none", "-etrace=write,writev,pwrite64,pwritev,pwritev2"};
    spawn.argv.insert(spawn.argv.end(), {"-E", leak_checking_off, "--", program});

    std::optional<test::Outcome> outcome;
    try {
        outcome = test::run(spawn);
    } catch (const std::system_error& error) {
        FAIL() << "this test needs strace (Debian package strace) on PATH: " << error.what();
    }

    ASSERT_TRUE(exited_with(outcome->wait_status, 0)) << outcome->err;
    // Standard output is a pipe here, so any line held back in a buffer would
    // show as one write of both lines, or a write made only at exit.
    EXPECT_EQ(outcome->out, expected_output);
    const std::vector<std::string> expected_calls = {
        R"(write(1, "plane\n", 6) = 6)",
        R"(write(1, "plane landed on time.\n", 22) = 22)",
    };
    EXPECT_EQ(calls_on_standard_output(outcome->err), expected_calls);
}

struct WriteErrorCase {
    const char* name;
    test::Sink out;
    test::Sink err;
    bool sigpipe_ignored;
    int error;  // the errno whose text the message gives
};

void PrintTo(const WriteErrorCase& write_error_case, std::ostream* out)
{
    *out << write_error_case.name;
}

class WriteErrors : public testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteErrors, ExitWithStatusOneAndSayWhy)
{
    const WriteErrorCase& param = GetParam();
    test::Spawn spawn = program_with();
    spawn.out = param.out;
    spawn.err = param.err;
    spawn.sigpipe_ignored = param.sigpipe_ignored;

    const test::Outcome outcome = test::run(spawn);

    EXPECT_TRUE(exited_with(outcome.wait_status, 1));
    if (param.err == test::Sink::capture) {
        EXPECT_EQ(outcome.err, std::string("substring-demo: write error: ") + std::strerror(param.error) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteErrors,
    testing::Values(
        WriteErrorCase{"StandardOutputClosed", test::Sink::closed, test::Sink::capture, false, EBADF},
        WriteErrorCase{"StandardOutputFull", test::Sink::full_device, test::Sink::capture, false, ENOSPC},
        WriteErrorCase{"ReaderGoneWithSigpipeIgnored", test::Sink::broken_pipe, test::Sink::capture, true, EPIPE},
        WriteErrorCase{"BothOutputsClosed", test::Sink::closed, test::Sink::closed, false, EBADF},
        WriteErrorCase{"FullAndStandardErrorClosed", test::Sink::full_device, test::Sink::closed, false, ENOSPC}),
    case_name<WriteErrorCase>);

TEST(WriteErrors, ReaderGoneEndsTheRunBySigpipe)
{
    test::Spawn spawn = program_with();
    spawn.out = test::Sink::broken_pipe;

    const test::Outcome outcome = test::run(spawn);

    ASSERT_TRUE(WIFSIGNALED(outcome.wait_status)) << test::describe(outcome.wait_status);
    EXPECT_EQ(WTERMSIG(outcome.wait_status), SIGPIPE);
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
