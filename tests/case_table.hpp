// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// What the tables of cases of both suites share: each row is a struct whose
// `name` field names it, which GoogleTest then prints for the row and names
// its case after. A file of tests brings PrintTo into the namespace of its
// rows (`using test::PrintTo;`), where GoogleTest looks for it.
#pragma once

#include <concepts>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace test {

template <typename Row>
concept NamedRow = requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string>;
};

template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// The name of each case of INSTANTIATE_TEST_SUITE_P, its row's.
template <NamedRow Row>
std::string case_name(const testing::TestParamInfo<Row>& case_info)
{
    return case_info.param.name;
}

}  // namespace test
