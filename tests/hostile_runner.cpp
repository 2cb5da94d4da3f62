// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// hostile-runner ERRNO PROGRAM [ARGUMENT...]: runs PROGRAM as the meanest
// runner a test suite may meet would: SIGPIPE, SIGXFSZ and SIGCHLD ignored,
// every signal blocked (the C library's own too, which its sigprocmask
// leaves alone), core files as large as the hard limit allows, and
// close_range refused with ERRNO (a number), as by a container runtime's
// seccomp profile. All of it is inherited by PROGRAM and by what it starts.
//
// Exit status (tests/hostile_runner.hpp) cannot_set_up with a message when
// that cannot be set up; cannot_apply_here with a message where it cannot
// apply here, since no seccomp architecture is known for this target; else
// PROGRAM's.

#include "hostile_runner.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using hostile_runner::cannot_apply_here;
using hostile_runner::cannot_set_up;

#if defined(__x86_64__)
constexpr unsigned audit_arch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr unsigned audit_arch = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr unsigned audit_arch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr unsigned audit_arch = AUDIT_ARCH_ARM;
#elif defined(__s390x__)
constexpr unsigned audit_arch = AUDIT_ARCH_S390X;
#elif defined(__riscv) && __riscv_xlen == 64
constexpr unsigned audit_arch = AUDIT_ARCH_RISCV64;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned audit_arch = AUDIT_ARCH_PPC64LE;
#elif defined(__mips__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && _MIPS_SIM == _ABI64
constexpr unsigned audit_arch = AUDIT_ARCH_MIPSEL64;
#elif defined(__mips__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && _MIPS_SIM == _ABIO32
constexpr unsigned audit_arch = AUDIT_ARCH_MIPSEL;
#else
// None known: the filter cannot be written, and main says so.
constexpr unsigned audit_arch = 0;
#endif

[[noreturn]] void give_up(const char* step)
{
    const std::string message = std::string("hostile-runner: ") + step + ": " + std::strerror(errno) + "\n";
    static_cast<void>(std::fputs(message.c_str(), stderr));
    std::exit(cannot_set_up);
}

// A seccomp filter under which close_range fails with error, and every other
// call of this architecture goes through.
void refuse_close_range(int error)
{
    const auto errno_action = SECCOMP_RET_ERRNO | static_cast<unsigned>(error);
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, audit_arch, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, errno_action),
    };
    const sock_fprog filter{.len = static_cast<unsigned short>(program.size()), .filter = program.data()};
    // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg): Linux's prctl
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        give_up("prctl PR_SET_NO_NEW_PRIVS");
    }
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        give_up("prctl PR_SET_SECCOMP");
    }
    // NOLINTEND(cppcoreguidelines-pro-type-vararg)
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        static_cast<void>(std::fputs("usage: hostile-runner ERRNO PROGRAM [ARGUMENT...]\n", stderr));
        return cannot_set_up;
    }
    if constexpr (audit_arch == 0) {
        static_cast<void>(std::fputs("hostile-runner: no seccomp architecture is known for this target\n", stderr));
        return cannot_apply_here;
    }
    // The arguments as main gets them, with the null pointer that ends them.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    const std::vector<char*> args(argv, argv + argc + 1);

    for (const int signal : {SIGPIPE, SIGXFSZ, SIGCHLD}) {
        if (std::signal(signal, SIG_IGN) == SIG_ERR) {
            give_up("signal");
        }
    }
    // Every bit of the kernel's signal set, through the raw system call: the
    // C library's sigprocmask would leave out the signals it keeps for its
    // own threads (32 and 33). The set is NSIG / 8 bytes on every
    // architecture, as for rt_sigaction (tests/spawn.cpp).
    constexpr std::size_t sigset_bytes = NSIG / CHAR_BIT;
    std::array<unsigned char, sigset_bytes> all{};
    all.fill(std::numeric_limits<unsigned char>::max());
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the C library's syscall
    if (::syscall(SYS_rt_sigprocmask, SIG_SETMASK, all.data(), nullptr, all.size()) != 0) {
        give_up("rt_sigprocmask");
    }
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) != 0) {
        give_up("getrlimit RLIMIT_CORE");
    }
    core.rlim_cur = core.rlim_max;
    if (::setrlimit(RLIMIT_CORE, &core) != 0) {
        give_up("setrlimit RLIMIT_CORE");
    }
    refuse_close_range(std::atoi(args[1]));  // NOLINT(cert-err34-c): a number the test passes

    ::execv(args[2], &args[2]);
    give_up("exec");
}
