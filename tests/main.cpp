// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// The suite's main, which takes the place of GoogleTest's. Each run runs the
// cases that its command line selects, and its exit status says how they
// went:
//
// - GoogleTest takes the default of most of its flags from the environment
//   (GTEST_FILTER, GTEST_REPEAT, GTEST_FLAGFILE and the like, and Bazel's
//   TESTBRIDGE_TEST_ONLY), as it initialises them before main, and shards
//   the cases by GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX. A runner's would
//   have a test run another case than the one it is named for, or none. So
//   every variable whose name starts with GTEST_ or TESTBRIDGE_ is taken out
//   of the environment before any initialiser runs, and the suite says which
//   it took out: its flags come from its command line alone, as each test
//   gives them (tests/cases.cmake), and the programs it starts see none.
// - A run in which no case started (a filter that selects none,
//   --gtest_repeat=0) fails, since it has passed nothing.
// - A run in which every case that ran skipped, and none failed, ends with
//   SUBSTRING_DEMO_ALL_SKIPPED, the status that tests/CMakeLists.txt gives
//   ctest as the skip's. ctest learns of a skip that way rather than from a
//   marker in the output, which a case may echo from the program it runs.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iostream>
#include <string_view>

#ifdef _WIN32
#include <stdlib.h>  // _putenv
#include <windows.h>
#endif

namespace {

// The names of the variables taken out, separated by spaces, as many as
// fit. Written before any initialiser runs, so it is constant-initialised.
constexpr std::size_t removed_names_size = 512;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written before main, read in it
std::array<char, removed_names_size> removed_names{};

bool is_googletests(std::string_view variable)
{
    return variable.starts_with("GTEST_") || variable.starts_with("TESTBRIDGE_");
}

void note_removed(std::string_view name)
{
    const std::size_t used = std::strlen(removed_names.data());
    if (used + 1 + name.size() < removed_names.size()) {
        if (used > 0) {
            removed_names.at(used) = ' ';
        }
        name.copy(&removed_names.at(used + (used > 0 ? 1 : 0)), name.size());
    }
}

#ifdef _WIN32
// Run by the C runtime among its C initialisers (the .CRT$XI section), which
// come before the C++ ones. The environment block is Windows' own; each
// variable is taken out of it and out of the C runtime's copy.
void remove_googletests_variables()
{
    char* block = ::GetEnvironmentStringsA();
    if (block == nullptr) {
        return;
    }
    std::array<char, 256> name{};
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string_view variable(entry);
        const std::size_t equals = variable.find('=', 1);
        if (is_googletests(variable) && equals != std::string_view::npos && equals + 2 <= name.size()) {
            variable.substr(0, equals + 1).copy(name.data(), equals + 1);
            name.at(equals + 1) = '\0';
            ::_putenv(name.data());  // NAME= removes NAME
            name.at(equals) = '\0';
            ::SetEnvironmentVariableA(name.data(), nullptr);
            note_removed(variable.substr(0, equals));
        }
    }
    ::FreeEnvironmentStringsA(block);
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): read by the C runtime
__attribute__((section(".CRT$XIU"), used)) void (*remove_first)() = remove_googletests_variables;
#else
// Run by the C library before any initialiser of the program or of a library
// it loads (an ELF executable's .preinit_array), with the environment that
// the process started with. The variables are taken out of that array where
// it lies, which the C library's environ points to.
void remove_googletests_variables(int /*argc*/, char** /*argv*/, char** envp)
{
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): the C library's array
    char** kept = envp;
    for (char** entry = envp; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (is_googletests(variable)) {
            note_removed(variable.substr(0, variable.find('=')));
        } else {
            *kept++ = *entry;
        }
    }
    *kept = nullptr;
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): read by the C library
__attribute__((section(".preinit_array"), used)) void (*remove_first)(int, char**,
                                                                      char**) = remove_googletests_variables;
#endif

// Counts the cases that start, repeats included.
class StartedCases : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& /*test_info*/) override { ++started_; }
    [[nodiscard]] int started() const { return started_; }

private:
    int started_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (removed_names.front() != '\0') {
        std::cerr << "substring-demo-tests: GoogleTest's variables are not taken from the environment, only flags "
                     "from the command line, so these were left out: "
                  << removed_names.data() << '\n';
    }
    testing::InitGoogleTest(&argc, argv);
    auto* started = new StartedCases;  // NOLINT(cppcoreguidelines-owning-memory): GoogleTest takes it over
    testing::UnitTest::GetInstance()->listeners().Append(started);
    const int status = RUN_ALL_TESTS();
    if (GTEST_FLAG_GET(list_tests)) {
        return status;
    }
    if (started->started() == 0) {
        std::cerr << "substring-demo-tests: no case ran (--gtest_filter=" << GTEST_FLAG_GET(filter)
                  << ", --gtest_repeat=" << GTEST_FLAG_GET(repeat) << "), which passes nothing, so the run fails\n";
        return 1;
    }
    const testing::UnitTest& suite = *testing::UnitTest::GetInstance();
    if (status == 0 && suite.skipped_test_count() > 0 && suite.successful_test_count() == 0) {
        return SUBSTRING_DEMO_ALL_SKIPPED;
    }
    return status;
}
