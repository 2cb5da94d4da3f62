// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// What the POSIX suite's files of cases share: the program and how it is
// run, what it is to do (tests/expected.hpp), and what a case changes in
// this process and puts back.
#pragma once

#include "expected.hpp"
#include "spawn.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace test {

constexpr const char* program = SUBSTRING_DEMO_PROGRAM;

inline testing::AssertionResult exited_with(int wait_status, int code)
{
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << describe(wait_status) << ", expected exit status " << code;
}

// The command that runs a program built for the target: the program itself,
// or, in a build for another architecture, the build's emulator with it.
inline std::vector<std::string> target_command(const char* target_program)
{
    std::vector<std::string> command = {SUBSTRING_DEMO_EMULATOR};
    command.emplace_back(target_program);
    return command;
}

// Whether the target's programs run here through the build's emulator.
inline bool emulated()
{
    return target_command(program).size() > 1;
}

inline Spawn program_with(const std::vector<std::string>& args = {})
{
    Spawn spawn;
    spawn.argv = target_command(program);
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    return spawn;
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
inline auto environment_variable(const char* name, const char* value)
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

}  // namespace test
