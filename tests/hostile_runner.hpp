// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// The hostile runner's own exit statuses (tests/hostile_runner.cpp), for the
// cases that start it. Otherwise it ends as the program it runs does, the
// suite among them, so these are none of the suite's (tests/main.cpp).
#pragma once

namespace hostile_runner {

// It could not make itself as hostile as it says.
constexpr int cannot_set_up = 125;
// It cannot apply here: no seccomp architecture is known for this target.
constexpr int cannot_apply_here = 3;

}  // namespace hostile_runner
