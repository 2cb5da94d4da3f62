// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// descriptor-probe: ends with an exit status whose bits 0, 1 and 2 say which
// of descriptors 0, 1 and 2 are open as main starts. Built and started as the
// program is, it shows whether something loaded into every program (a
// preloaded library, say) has taken one of them before the program runs.

#include <fcntl.h>

int main()
{
    unsigned open = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) {  // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX's fcntl
            open |= 1U << static_cast<unsigned>(fd);
        }
    }
    return static_cast<int>(open);
}
