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
// Exit status cannot_set_up (below) with a message when that cannot be set
// up, or the filter does not take; else PROGRAM's.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// It could not make itself as hostile as it says: a status that neither the
// suite (tests/main.cpp) nor the programs the cases run end with.
constexpr int cannot_set_up = 125;

[[noreturn]] void give_up(const std::string& step, const std::string& cause)
{
    const std::string message = "hostile-runner: " + step + ": " + cause + "\n";
    static_cast<void>(std::fputs(message.c_str(), stderr));
    std::exit(cannot_set_up);
}

[[noreturn]] void give_up(const char* step)
{
    give_up(step, std::strerror(errno));
}

// The seccomp architecture of this program's system calls, composed as
// linux/audit.h composes its AUDIT_ARCH_ values: the ELF machine, with
// __AUDIT_ARCH_64BIT for the 64-bit class and __AUDIT_ARCH_LE for
// little-endian data, read from this program's own ELF header (which
// qemu-user gives as the emulated program's), so that every architecture
// has its own without a line of its own here. The refusal below checks that
// the kernel names this program's calls so.
unsigned audit_arch()
{
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    if (fd < 0) {
        give_up("open /proc/self/exe");
    }
    // e_ident and e_machine are where they are in both classes' headers, and
    // e_machine in this program's own byte order.
    Elf32_Ehdr header{};
    constexpr std::array<unsigned char, SELFMAG> magic{ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3};
    const ssize_t got = ::read(fd, &header, sizeof header);
    const int read_error = errno;
    static_cast<void>(::close(fd));
    if (got != static_cast<ssize_t>(sizeof header) ||
        !std::equal(magic.begin(), magic.end(), std::begin(header.e_ident))) {
        errno = got < 0 ? read_error : ENOEXEC;
        give_up("read the ELF header of /proc/self/exe");
    }
    unsigned arch = header.e_machine;
    if (header.e_ident[EI_CLASS] == ELFCLASS64) {
        arch |= __AUDIT_ARCH_64BIT;
    }
    if (header.e_ident[EI_DATA] == ELFDATA2LSB) {
        arch |= __AUDIT_ARCH_LE;
    }
    return arch;
}

// A seccomp filter under which close_range fails with error, and every other
// call of this architecture goes through.
void refuse_close_range(int error)
{
    const unsigned audit_arch = ::audit_arch();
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
    // The filter takes only where the kernel names this program's calls by
    // the architecture above: then close_range fails with error, where it
    // would close nothing (no descriptor is that high) and succeed.
    constexpr unsigned none_open = std::numeric_limits<unsigned>::max();
    if (::syscall(SYS_close_range, none_open, none_open, 0U) != -1 || errno != error) {
        std::array<char, 2 * sizeof audit_arch> hex{};
        const auto [end, _] = std::to_chars(hex.data(), hex.data() + hex.size(), audit_arch, 16);
        give_up(
            "seccomp filter for architecture 0x" + std::string(hex.data(), end),
            "close_range goes through it, as the kernel names this program's calls otherwise or the filter is wrong");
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
