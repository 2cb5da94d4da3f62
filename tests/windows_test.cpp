// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Black-box tests of the Windows program, started with CreateProcess as a
// Windows user's shell starts it: what it writes to each kind of standard
// handle, byte for byte with the carriage returns that text mode adds, how it
// ends, and what it says when a write is lost.

#include "argument_cases.hpp"
#include "expected.hpp"
#include "spawn_windows.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <io.h>

namespace {

// The suite's own report goes out as it is, with no carriage returns, for
// the tools that read it (ctest lists the cases from it).
[[maybe_unused]] const int report_in_binary_mode = _setmode(_fileno(stdout), _O_BINARY);

// Where the build puts the program, from this suite's own directory.
std::string program()
{
    return test::own_directory() + SUBSTRING_DEMO_PROGRAM_FROM_TESTS;
}

// The output, as text mode writes it.
const std::string expected_output = test::with_crlf(test::expected_output);

test::Spawn program_with(std::vector<std::string> args = {})
{
    test::Spawn spawn;
    spawn.argv = {program()};
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    return spawn;
}

using test::case_name;
using test::PrintTo;

struct KeptCase {
    const char* name = "";
    test::Sink out;
    std::string_view kept;  // what standard output holds after the run
};

class Output : public testing::TestWithParam<KeptCase> {};

TEST_P(Output, IsExactlyTheTwoLinesAndNothingElse)
{
    test::Spawn spawn = program_with();
    spawn.out = GetParam().out;

    const test::Outcome outcome = test::run(spawn);

    EXPECT_EQ(outcome.exit_code, unsigned{test::exit_written});
    EXPECT_EQ(outcome.out, GetParam().kept);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Output,
                         testing::Values(KeptCase{.name = "Pipe", .out = test::Sink::capture, .kept = expected_output},
                                         KeptCase{.name = "File", .out = test::Sink::file, .kept = expected_output},
                                         KeptCase{.name = "Nul", .out = test::Sink::nul, .kept = ""}),
                         case_name<KeptCase>);

using test::ArgumentCase;

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AreIgnored)
{
    const test::Outcome outcome = test::run(program_with(GetParam().args));

    EXPECT_EQ(outcome.exit_code, unsigned{test::exit_written});
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Arguments, testing::ValuesIn(test::argument_cases()), case_name<ArgumentCase>);

TEST(Input, WaitingDataIsLeftUnread)
{
    test::Spawn spawn = program_with();
    spawn.input = "The airplane landed on time.\r\nsome more input\r\n";

    const test::Outcome outcome = test::run(spawn);

    EXPECT_EQ(outcome.exit_code, unsigned{test::exit_written});
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.unread, spawn.input);
}

TEST(Input, NoStandardInputChangesNothing)
{
    test::Spawn spawn = program_with();
    spawn.input_none = true;

    const test::Outcome outcome = test::run(spawn);

    EXPECT_EQ(outcome.exit_code, unsigned{test::exit_written});
    EXPECT_EQ(outcome.out, expected_output);
    EXPECT_EQ(outcome.err, "");
}

TEST(Flushing, EachLineIsOneWrite)
{
    // Each write to a pipe in message mode is a message of its own, so a line
    // held back in a buffer would show as one message of both lines, or a
    // line split in two as two.
    test::Spawn spawn = program_with();
    spawn.out = test::Sink::messages;

    const test::Outcome outcome = test::run(spawn);

    EXPECT_EQ(outcome.exit_code, unsigned{test::exit_written});
    std::vector<std::string> expected_writes;
    for (const std::string& line : test::expected_lines()) {
        expected_writes.push_back(test::with_crlf(line));
    }
    EXPECT_EQ(outcome.out_writes, expected_writes);
}

struct WriteErrorCase {
    const char* name = "";
    test::Sink out = test::Sink::capture;
    test::Sink err = test::Sink::capture;
    const char* cause = "";  // what the message says went wrong
};

class WriteErrors : public testing::TestWithParam<WriteErrorCase> {};

// The first line is lost each time, so the second is never written, and the
// one line on standard error names the cause in the C runtime's words.
TEST_P(WriteErrors, ExitWithStatusOneAndSayWhy)
{
    const WriteErrorCase& param = GetParam();
    test::Spawn spawn = program_with();
    spawn.out = param.out;
    spawn.err = param.err;

    test::Outcome outcome;
    try {
        outcome = test::run(spawn);
    } catch (const test::UnavailableSink& unavailable) {
        GTEST_SKIP() << unavailable.what();
    }

    EXPECT_EQ(outcome.exit_code, unsigned{test::exit_lost_write});
    EXPECT_EQ(outcome.out, "");
    if (param.err == test::Sink::capture) {
        EXPECT_EQ(outcome.err, std::string(test::write_error) + param.cause + "\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteErrors,
    testing::Values(
        WriteErrorCase{.name = "NoStandardOutput", .out = test::Sink::none, .cause = "Bad file descriptor"},
        WriteErrorCase{.name = "BothOutputsNone", .out = test::Sink::none, .err = test::Sink::none},
        WriteErrorCase{.name = "ReadOnlyHandle", .out = test::Sink::read_only, .cause = "Bad file descriptor"},
        WriteErrorCase{.name = "ReaderGone", .out = test::Sink::broken_pipe, .cause = "Broken pipe"},
        WriteErrorCase{.name = "ReaderGoneAndErrorToNul", .out = test::Sink::broken_pipe, .err = test::Sink::nul},
        WriteErrorCase{.name = "DiskFull", .out = test::Sink::full_device, .cause = "No space left on device"},
        WriteErrorCase{.name = "DiskFullAndNoStandardError", .out = test::Sink::full_device, .err = test::Sink::none}),
    case_name<WriteErrorCase>);

// The helper itself: the command line it makes gives the child exactly the
// arguments asked for, which the Arguments cases rely on.
TEST(Harness, QuotesArgumentsAsTheCRuntimeSplitsThem)
{
    EXPECT_EQ(test::command_line(
                  {"a.exe", "plain", "", "two words", R"(say "hi")", R"(ends\)", R"(a\\b)", R"(quoted ends\)"}),
              R"(a.exe plain "" "two words" "say \"hi\"" ends\ a\\b "quoted ends\\")");
}

}  // namespace
