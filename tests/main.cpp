// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// The suite's main, which takes the place of GoogleTest's: it runs the cases
// selected, and ends with status 77 when every one of them skipped and none
// failed. That status is how ctest learns of a skip (tests/CMakeLists.txt),
// instead of from a marker in the output, which a case may echo from the
// program it runs.

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest& suite = *testing::UnitTest::GetInstance();
    constexpr int all_skipped = 77;
    if (status == 0 && suite.skipped_test_count() > 0 && suite.successful_test_count() == 0) {
        return all_skipped;
    }
    return status;
}
