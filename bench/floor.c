// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT

/* The floor for the benchmark: the least a process can do to print the same
   two lines. Statically linked, it makes the two write calls and exits. */
#include <unistd.h>

int main(void)
{
    static const char first[] = "plane\n";
    static const char second[] = "plane landed on time.\n";
    if (write(STDOUT_FILENO, first, sizeof first - 1) < 0 || write(STDOUT_FILENO, second, sizeof second - 1) < 0) {
        return 1;
    }
    return 0;
}
