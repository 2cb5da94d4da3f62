// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT

#include "spawn.hpp"

#include "fd.hpp"
#include "processes.hpp"
#include "scratch.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
namespace {

#ifdef SUBSTRING_DEMO_VALGRIND_LOG_FD
// Under memcheck, every program writes its report to this descriptor, which
// the suite inherits; it is passed on to each child, and only it.
constexpr int passed_on_fd = SUBSTRING_DEMO_VALGRIND_LOG_FD;
#else
constexpr int passed_on_fd = -1;
#endif

// The exit status of a child that could not start its program, as a shell's.
constexpr int cannot_start = 127;

// How long the keeper has to end everything once asked, well within the
// margin between time limits that tests/CMakeLists.txt leaves; past it, it
// is killed.
constexpr std::chrono::seconds ending_grace{5};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe()
{
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    Fd read(fds[0]);
    Fd write(fds[1]);
    return {.read = own(read.release(), "pipe2"), .write = own(write.release(), "pipe2")};
}

// Reads what is available on fd into text; returns false at end of file. A
// pseudo-terminal's side that this process reads says EIO once the other
// side is closed, and what was written to that first has been read.
bool read_some(int fd, std::string& text)
{
    constexpr std::size_t chunk = 4096;
    std::array<char, chunk> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) {
            return true;
        }
        if (errno == EIO) {
            return false;
        }
        fail("read");
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
    return n > 0;
}

// The whole of a file, from its start, whatever its offset now.
std::string read_back(const Fd& file)
{
    constexpr std::size_t chunk = 4096;
    std::array<char, chunk> buffer{};
    std::string text;
    for (;;) {
        const ssize_t n = ::pread(file.get(), buffer.data(), buffer.size(), static_cast<off_t>(text.size()));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("pread");
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Waits until one of fds is ready (it may be a Deadline's); with none, until
// a signal.
void wait_for(std::vector<pollfd>& fds)
{
    while (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno != EINTR) {
            fail("poll");
        }
    }
}

// How one of the child's standard output descriptors is set up, and what
// the parent keeps of it.
struct SinkPlan {
    Fd child_end;  // what the child's descriptor becomes; none leaves it closed
    Fd read_end;   // a captured pipe's, or the pseudo-terminal's that this process reads
    Fd file;       // a regular file, read back after the run
};

SinkPlan plan_sink(Sink sink, const ScratchLocation* scratch)
{
    SinkPlan plan;
    switch (sink) {
    case Sink::capture: {
        Pipe pipe = make_pipe();
        plan.child_end = std::move(pipe.write);
        plan.read_end = std::move(pipe.read);
        break;
    }
    case Sink::file: {
        // Made through the directory's descriptor alone: its path may lead
        // elsewhere by now.
        const ScratchLocation& where = scratch != nullptr ? *scratch : process_scratch_location();
        plan.file = own(make_unnamed_file(where.fd, where.path), "openat");
        plan.child_end = own(control(plan.file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1), "fcntl F_DUPFD_CLOEXEC");
        break;
    }
    case Sink::terminal: {
        Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master.is_open()) {
            throw Unavailable(std::string("no pseudo-terminal here: posix_openpt: ") + std::strerror(errno));
        }
        std::array<char, PATH_MAX> name{};
        if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
            ::ptsname_r(master.get(), name.data(), name.size()) != 0) {
            fail("grantpt, unlockpt or ptsname_r");
        }
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
        plan.child_end = own(::open(name.data(), O_WRONLY | O_NOCTTY | O_CLOEXEC), std::string("open ") + name.data());
        plan.read_end = own(master.release(), "posix_openpt");
        break;
    }
    case Sink::closed:
        break;
    case Sink::full_device:
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
        plan.child_end = own(::open("/dev/full", O_WRONLY | O_CLOEXEC), "open /dev/full");
        break;
    case Sink::broken_pipe: {
        Pipe pipe = make_pipe();
        plan.child_end = std::move(pipe.write);
        break;
    }
    }
    return plan;
}

// What the keeper and the child get, worked out before the fork, so that
// the steps after it, each noexcept, call nothing that throws.
struct ChildPlan {
    std::array<int, 3> standard{-1, -1, -1};  // what becomes descriptor 0, 1 and 2; -1 leaves it closed
    std::string program;                      // the path that is executed
    std::vector<char*> argv;                  // ends in a null pointer
    std::vector<char*> envp;                  // likewise
    std::vector<int> open_fds;                // the descriptors open above 2 just before the fork
    int fd_limit = 0;                         // where they could not be listed: one above the highest there may be
    pid_t suite = 0;                          // the process that forks the keeper
    int status_fd = -1;                       // for what could not be set up or started; closes on a good exec
    int report_fd = -1;                       // for the keeper's report of how the program ended
    bool user_namespace = false;              // whether the keeper may make a user namespace
};

// What a child that could not be set up or started tells its parent.
struct ChildFailure {
    const char* step;
    int error;
};

// What the keeper tells the parent once the program has ended.
struct Report {
    int wait_status;
    pid_t init;  // the init of the keeper's PID namespace, which is no leftover; 0 for none
    Hold held;
};

// The child's and the keeper's steps, each run after a fork. Any that fails
// is reported through status_fd, so the parent can say why.

// Ends a child that could not be set up or started, telling the parent why
// through status_fd. Should even that write fail, the parent sees only the
// exit status.
[[noreturn]] void give_up(int status_fd, const char* step) noexcept
{
    // Zero-initialised first, so that the padding the parent reads is too.
    const int error = errno;
    ChildFailure failure{};
    failure.step = step;
    failure.error = error;
    const ssize_t written = ::write(status_fd, &failure, sizeof failure);
    static_cast<void>(written);
    ::_exit(cannot_start);
}

// Closes every descriptor of this process but keep (-1 for none) and the one
// passed on under memcheck: those that were open as the parent forked.
void close_all_but(const ChildPlan& plan, int keep) noexcept
{
    const auto close_one = [keep](int fd) {
        if (fd != keep && fd != passed_on_fd) {
            ::close(fd);
        }
    };
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        close_one(fd);
    }
    for (const int fd : plan.open_fds) {
        close_one(fd);
    }
    for (int fd = STDERR_FILENO + 1; fd < plan.fd_limit; ++fd) {
        close_one(fd);
    }
}

// Descriptors 0 to 2 as planned, and nothing else open across the exec.
void set_up_descriptors(const ChildPlan& plan) noexcept
{
    for (int target = STDIN_FILENO; const int source : plan.standard) {
        if (source >= 0 ? ::dup2(source, target) < 0 : ::close(target) != 0 && errno != EBADF) {
            give_up(plan.status_fd, source >= 0 ? "dup2" : "close");
        }
        ++target;
    }
    // What this process opened is close-on-exec already; what it inherited
    // from the runner may not be. Everything above 2 is marked so here, by
    // close_range where the kernel has it and a sandbox allows it, else one
    // descriptor at a time: those the parent listed (the listing's own is
    // gone by now), or every one below the hard limit where it could not list
    // them.
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        if (errno != ENOSYS && errno != EINVAL && errno != EPERM) {
            give_up(plan.status_fd, "close_range");
        }
        // A descriptor that is not open, or not the program's to touch (as
        // valgrind's are not), is passed over.
        const auto close_on_exec = [&plan](int fd) {
            if (control(fd, F_SETFD, FD_CLOEXEC) != 0 && errno != EBADF) {
                give_up(plan.status_fd, "fcntl F_SETFD FD_CLOEXEC");
            }
        };
        for (const int fd : plan.open_fds) {
            close_on_exec(fd);
        }
        for (int fd = STDERR_FILENO + 1; fd < plan.fd_limit; ++fd) {
            close_on_exec(fd);
        }
    }
    if (passed_on_fd >= 0 && control(passed_on_fd, F_SETFD, 0) != 0 && errno != EBADF) {
        give_up(plan.status_fd, "fcntl F_SETFD");
    }
}

void set_up_signals(const ChildPlan& plan, const Spawn& spawn) noexcept
{
    // Every signal the runner ignored, and SIGPIPE, which this process
    // ignores itself, is back at its default action (exec does that for the
    // ones with handlers); the child ignores and blocks only what the case
    // asks it to. The reset is the raw system call's, which reaches the C
    // library's own signals too (its posix_spawn leaves them ignored in what
    // it starts). Only SIGKILL and SIGSTOP, whose action cannot change,
    // refuse.
    const KernelSigaction default_action{};
    for (int signal = 1; signal < NSIG; ++signal) {
        if (kernel_sigaction(signal, &default_action, nullptr) != 0 &&
            (errno != EINVAL || (signal != SIGKILL && signal != SIGSTOP))) {
            give_up(plan.status_fd, "rt_sigaction SIG_DFL");
        }
    }
    struct sigaction action{};
    action.sa_handler = SIG_IGN;  // NOLINT(cppcoreguidelines-pro-type-union-access): POSIX's sigaction
    for (const int signal : spawn.ignored_signals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            give_up(plan.status_fd, "sigaction SIG_IGN");
        }
    }
    sigset_t mask;
    if (::sigemptyset(&mask) != 0) {
        give_up(plan.status_fd, "sigemptyset");
    }
    for (const int signal : spawn.blocked_signals) {
        if (::sigaddset(&mask, signal) != 0) {
            give_up(plan.status_fd, "sigaddset");
        }
    }
    if (::sigprocmask(SIG_SETMASK, &mask, nullptr) != 0) {
        give_up(plan.status_fd, "sigprocmask");
    }
}

void set_up_limits(const ChildPlan& plan, const Spawn& spawn) noexcept
{
    // A case that ends the program by a signal leaves no core file behind.
    const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0) {
        give_up(plan.status_fd, "setrlimit RLIMIT_CORE");
    }
    if (spawn.file_size_limit) {
        const rlimit limit{.rlim_cur = *spawn.file_size_limit, .rlim_max = *spawn.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            give_up(plan.status_fd, "setrlimit RLIMIT_FSIZE");
        }
    }
}

// Runs in the child that becomes the program: sets it up as planned and as
// the case asks, and execs the program. Its parent is the keeper, which it
// sees as parent (in a PID namespace, whose init it would see as its parent
// should the keeper die first, a process outside the namespace is 0).
[[noreturn]] void start_program(const ChildPlan& plan, const Spawn& spawn, pid_t parent) noexcept
{
    // A process group of its own, as a shell gives a command; and killed
    // should the keeper die first, as it may have before the prctl.
    if (::setpgid(0, 0) != 0) {
        give_up(plan.status_fd, "setpgid");
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): Linux's prctl
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) {
        give_up(plan.status_fd, "prctl PR_SET_PDEATHSIG");
    }
    if (::getppid() != parent) {
        ::_exit(cannot_start);
    }
    set_up_descriptors(plan);
    set_up_signals(plan, spawn);
    set_up_limits(plan, spawn);
    ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
    give_up(plan.status_fd, "exec");
}

// Writes text to the file at path, which exists; false if it cannot.
bool write_file(const char* path, std::string_view text) noexcept
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// A small file read whole into buffer, which it fits; what it holds, or
// nothing where it cannot be read.
template <std::size_t size>
std::string_view read_into(std::array<char, size>& buffer, int directory, const char* path) noexcept
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's openat
    const int fd = ::openat(directory, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    return got > 0 ? std::string_view(buffer.data(), static_cast<std::size_t>(got)) : std::string_view();
}

// What is left of text after its first count characters, none where it is
// shorter: substr without the exception it may throw, for the steps after a
// fork.
std::string_view drop(std::string_view text, std::size_t count) noexcept
{
    text.remove_prefix(std::min(count, text.size()));
    return text;
}

// The number at the start of text (after spaces), or -1.
long number_at(std::string_view text) noexcept
{
    const std::size_t start = std::min(text.find_first_not_of(" \t"), text.size());
    long number = -1;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), number);
    static_cast<void>(end);
    return error == std::errc() ? number : -1;
}

// This process's effective user or group ID as the kernel has it, from the
// line of /proc/self/status that label starts ("\nUid:" or "\nGid:": real,
// effective, ...), since a preloaded library such as fakeroot's may make
// geteuid lie; -1 where it cannot be read.
long kernel_id(std::string_view label) noexcept
{
    constexpr std::size_t status_size = 4096;  // more than the file holds
    std::array<char, status_size> buffer{};
    const std::string_view status = read_into(buffer, AT_FDCWD, "/proc/self/status");
    const std::size_t line = status.find(label);
    if (line == std::string_view::npos) {
        return -1;
    }
    const std::string_view ids = drop(status, line + label.size());
    const std::size_t second = ids.find_first_of(" \t", ids.find_first_not_of(" \t"));
    return second == std::string_view::npos ? -1 : number_at(drop(ids, second));
}

// Room for a line of uid_map or gid_map: three numbers.
constexpr std::size_t map_line_size = 64;
using MapLine = std::array<char, map_line_size>;

// "ID ID 1\n": one ID mapped to itself, as /proc's uid_map and gid_map take it.
std::string_view identity_map(MapLine& buffer, long number) noexcept
{
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the buffer, which is ample
    char* written = buffer.data();
    char* const end = buffer.data() + buffer.size();
    for (const long field : {number, number, 1L}) {
        written = std::to_chars(written, end, field).ptr;
        *written++ = ' ';
    }
    written[-1] = '\n';
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    return {buffer.data(), static_cast<std::size_t>(written - buffer.data())};
}

// Makes a user namespace in which this process's user and group map to
// themselves, and in it a PID namespace for the children to come. False if
// either cannot be made, which leaves the process where it was, or if the
// IDs cannot be mapped (then it is in the user namespace, unusable).
bool enter_user_and_pid_namespaces() noexcept
{
    const long user = kernel_id("\nUid:");
    const long group = kernel_id("\nGid:");
    if (user < 0 || group < 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
        return false;
    }
    MapLine user_map{};
    MapLine group_map{};
    return write_file("/proc/self/setgroups", "deny") &&
           write_file("/proc/self/uid_map", identity_map(user_map, user)) &&
           write_file("/proc/self/gid_map", identity_map(group_map, group));
}

// Whether a process started here may make a user namespace with its IDs
// mapped, and a PID namespace in it: found once for this process, by a child
// that tries.
bool may_make_user_namespace()
{
    static const bool may = [] {
        const pid_t pid = ::fork();
        if (pid < 0) {
            return false;
        }
        if (pid == 0) {
            ::_exit(enter_user_and_pid_namespaces() ? 0 : 1);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return may;
}

struct ProcessState {
    char state = 'X';  // as /proc has it: 'Z' and 'X' for a process that has ended
    long parent = -1;
};

// The state and parent of the process whose /proc directory is open as
// directory, from its stat file, whose name field may hold anything and ends
// at the last ')'; 'X' if it has gone.
ProcessState read_state(int directory) noexcept
{
    constexpr std::size_t stat_size = 1024;  // more than the fields up to the parent's take
    std::array<char, stat_size> buffer{};
    const std::string_view stat = read_into(buffer, directory, "stat");
    const std::size_t name_end = stat.rfind(')');
    // ") S 1234": the state, then the parent.
    if (name_end == std::string_view::npos || stat.size() < name_end + 4) {
        return {};
    }
    return {.state = stat[name_end + 2], .parent = number_at(drop(stat, name_end + 3))};
}

// Sends SIGKILL to each child of this process that has not ended; returns
// how many it found. /proc numbers processes as the PID namespace it was
// mounted in does, which need not be this process's, so a child is known by
// its parent's number there (/proc/self's). It is signalled by that number
// where the numbers are this process's too, since a child cannot be reaped
// but by this process, and its number is its own until then; else through
// its /proc directory, open, which stays that process's whatever its number
// comes to mean (pidfd_send_signal takes one).
int kill_children() noexcept
{
    constexpr std::size_t number_size = 24;  // more than any process's number takes
    std::array<char, number_size> self_link{};
    const ssize_t length = ::readlink("/proc/self", self_link.data(), self_link.size());
    const long self = length > 0 ? number_at(std::string_view(self_link.data(), static_cast<std::size_t>(length))) : -1;
    DIR* proc = ::opendir("/proc");
    const int proc_fd = proc != nullptr ? ::dirfd(proc) : -1;
    if (self < 0 || proc_fd < 0) {
        if (proc != nullptr) {
            ::closedir(proc);
        }
        return 0;
    }
    int found = 0;
    for (const dirent* entry = ::readdir(proc); entry != nullptr; entry = ::readdir(proc)) {
        const char* name = std::data(entry->d_name);
        const long number = number_at(name);
        if (number <= 0) {
            continue;
        }
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's openat
        const int process = ::openat(proc_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const ProcessState state = process >= 0 ? read_state(process) : ProcessState{};
        if (state.parent == self && state.state != 'Z' && state.state != 'X') {
            ++found;
            if (self == ::getpid()) {
                ::kill(static_cast<pid_t>(number), SIGKILL);
            } else {
                // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the C library's syscall
                ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
            }
        }
        if (process >= 0) {
            ::close(process);
        }
    }
    ::closedir(proc);
    return found;
}

// Kills the program's process group, then every process that descends from
// this one, and reaps them: its children, and theirs as they become its own
// (where it is their subreaper), until it has none. The init of a PID
// namespace takes every process of the namespace with it. The program is
// not reaped before, so that its number, and its group's, is no other's.
void end_everything(pid_t program) noexcept
{
    ::kill(-program, SIGKILL);
    while (kill_children() > 0) {
        // One of them has ended, and what it left is this process's now.
        while (::waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Runs in the init of the keeper's PID namespace: holds nothing but the
// read end of a pipe whose write end the keeper alone holds, and so ends
// when the keeper does, however it ends.
[[noreturn]] void be_init(const ChildPlan& plan, const std::array<int, 2>& lifeline) noexcept
{
    close_all_but(plan, lifeline[0]);
    ::close(lifeline[1]);
    char byte = 0;
    while (::read(lifeline[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

// The keeper's first steps: SIGCHLD and SIGTERM, which it waits for, at
// their default actions and blocked; a process group of its own; a PID
// namespace for its children where it may make one, else a subreaper where
// it may be one; and its parent-death signal. How it holds what the program
// starts.
Hold set_up_keeper(const ChildPlan& plan, sigset_t& awaited) noexcept
{
    const KernelSigaction default_action{};
    if (kernel_sigaction(SIGCHLD, &default_action, nullptr) != 0 ||
        kernel_sigaction(SIGTERM, &default_action, nullptr) != 0 || ::sigemptyset(&awaited) != 0 ||
        ::sigaddset(&awaited, SIGCHLD) != 0 || ::sigaddset(&awaited, SIGTERM) != 0 ||
        ::sigprocmask(SIG_BLOCK, &awaited, nullptr) != 0) {
        give_up(plan.status_fd, "the keeper's signals");
    }
    // A process group of its own, so that what is sent to the parent's group
    // (a terminal's ^C, a timeout that kills a group) reaches the keeper only
    // as its parent-death signal, once the parent has gone.
    if (::setpgid(0, 0) != 0) {
        give_up(plan.status_fd, "setpgid");
    }
    bool in_namespace = ::unshare(CLONE_NEWPID) == 0;
    if (!in_namespace && plan.user_namespace) {
        if (!enter_user_and_pid_namespaces()) {
            give_up(plan.status_fd, "unshare CLONE_NEWUSER|CLONE_NEWPID");
        }
        in_namespace = true;
    }
    // After the unshare, which clears the parent-death signal with the
    // credentials that a user namespace changes.
    // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg): Linux's prctl
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0) != 0) {
        give_up(plan.status_fd, "prctl PR_SET_PDEATHSIG");
    }
    if (::getppid() != plan.suite) {
        ::_exit(cannot_start);
    }
    // qemu-user refuses PR_SET_CHILD_SUBREAPER (EINVAL).
    if (in_namespace) {
        return Hold::namespace_of_its_own;
    }
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0 ? Hold::subreaper : Hold::process_group;
    // NOLINTEND(cppcoreguidelines-pro-type-vararg)
}

// Starts the init of the keeper's PID namespace, its first child; returns its
// number.
pid_t start_init(const ChildPlan& plan) noexcept
{
    std::array<int, 2> lifeline{};
    if (::pipe2(lifeline.data(), O_CLOEXEC) != 0) {
        give_up(plan.status_fd, "pipe2");
    }
    const pid_t init = ::fork();
    if (init < 0) {
        give_up(plan.status_fd, "fork");
    }
    if (init == 0) {
        be_init(plan, lifeline);
    }
    ::close(lifeline[0]);
    return init;
}

// The wait status that waitpid would give for a child that waitid says has
// ended: Linux's encoding, the exit status in the second byte, or the signal
// with 0x80 for a core file.
int wait_status_of(const siginfo_t& ended) noexcept
{
    constexpr int core_dumped = 0x80;
    constexpr int exit_status_shift = 8;
    constexpr int exit_status_mask = 0xff;
    const int status = ended.si_status;  // NOLINT(cppcoreguidelines-pro-type-union-access): Linux's siginfo_t
    switch (ended.si_code) {
    case CLD_EXITED:
        return (status & exit_status_mask) << exit_status_shift;
    case CLD_DUMPED:
        return status | core_dumped;
    default:
        return status;
    }
}

// Reports the program's end once it has come, leaving the program unreaped,
// and returns when the parent asks the keeper to end everything (SIGTERM).
void report_until_asked(const ChildPlan& plan, const sigset_t& awaited, const Report& started, pid_t program) noexcept
{
    bool reported = false;
    for (;;) {
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&awaited, &info);
        if (signal == SIGTERM) {
            return;
        }
        siginfo_t ended{};
        if (signal == SIGCHLD && !reported &&
            ::waitid(P_PID, static_cast<id_t>(program), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == program) {  // NOLINT(cppcoreguidelines-pro-type-union-access): Linux's siginfo_t
            // Zero-initialised first, so that the padding the parent reads
            // is too.
            Report report{};
            report.wait_status = wait_status_of(ended);
            report.init = started.init;
            report.held = started.held;
            const ssize_t written = ::write(plan.report_fd, &report, sizeof report);
            static_cast<void>(written);
            reported = true;
        }
    }
}

// Runs in the keeper: makes a PID namespace, or else becomes a subreaper (see
// spawn.hpp), starts the program, reports how it ended, and on SIGTERM (the
// parent's request, or its parent-death signal) ends everything and exits.
[[noreturn]] void keep(const ChildPlan& plan, const Spawn& spawn) noexcept
{
    sigset_t awaited;
    const Hold held = set_up_keeper(plan, awaited);
    const bool in_namespace = held == Hold::namespace_of_its_own;
    const pid_t init = in_namespace ? start_init(plan) : 0;
    const pid_t keeper = ::getpid();
    const pid_t program = ::fork();
    if (program < 0) {
        give_up(plan.status_fd, "fork");
    }
    if (program == 0) {
        start_program(plan, spawn, in_namespace ? 0 : keeper);
    }
    ::setpgid(program, program);
    close_all_but(plan, plan.report_fd);
    report_until_asked(plan, awaited, {.wait_status = 0, .init = init, .held = held}, program);
    end_everything(program);
    ::_exit(0);
}

// The keeper of a run, told to end everything and reaped when it goes out
// of scope, or before.
class Keeper {
public:
    Keeper(pid_t pid, Fd report) : pid_(pid), report_(std::move(report)) {}
    Keeper(const Keeper&) = delete;
    Keeper(Keeper&&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    Keeper& operator=(Keeper&&) = delete;
    ~Keeper() { end(); }

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] int report() const { return report_.get(); }

    // Asks the keeper to end everything, and waits until it has exited, which
    // closes its end of the report pipe; if it takes longer than it may, it
    // is killed.
    void end() noexcept
    {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        const int grace = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        const itimerspec within{.it_interval = {},
                                .it_value = {.tv_sec = static_cast<time_t>(ending_grace.count()), .tv_nsec = 0}};
        bool ended = false;
        if (grace >= 0 && ::timerfd_settime(grace, 0, &within, nullptr) == 0) {
            std::array<pollfd, 2> fds{
                {{.fd = report_.get(), .events = POLLIN, .revents = 0}, {.fd = grace, .events = POLLIN, .revents = 0}}};
            std::array<char, sizeof(Report)> discarded{};
            while (!ended && (::poll(fds.data(), fds.size(), -1) >= 0 || errno == EINTR) && fds[1].revents == 0) {
                ended = fds[0].revents != 0 && ::read(report_.get(), discarded.data(), discarded.size()) == 0;
            }
        }
        if (grace >= 0) {
            ::close(grace);
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
        }
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_;
    Fd report_;
};

// SIGCHLD at its default action for as long as it is in scope, and then as
// it was. A runner that ignores SIGCHLD would have the kernel reap every
// child at once, and leave waitpid nothing to wait for.
class DefaultSigchld {
public:
    DefaultSigchld()
    {
        struct sigaction action{};
        action.sa_handler = SIG_DFL;  // NOLINT(cppcoreguidelines-pro-type-union-access): POSIX's sigaction
        if (::sigaction(SIGCHLD, &action, &saved_) != 0) {
            fail("sigaction SIGCHLD");
        }
    }
    DefaultSigchld(const DefaultSigchld&) = delete;
    DefaultSigchld(DefaultSigchld&&) = delete;
    DefaultSigchld& operator=(const DefaultSigchld&) = delete;
    DefaultSigchld& operator=(DefaultSigchld&&) = delete;
    ~DefaultSigchld() { ::sigaction(SIGCHLD, &saved_, nullptr); }

private:
    struct sigaction saved_{};
};

// The descriptors above 2 that this process has open, from /proc; none
// if /proc cannot be read, and then plan.fd_limit is the hard limit on open
// descriptors, which none can be above.
void list_open_fds(ChildPlan& plan)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error)) {
        // Each name there is a descriptor's number.
        const int fd = std::stoi(entry->path().filename().string());
        if (fd > STDERR_FILENO) {
            plan.open_fds.push_back(fd);
        }
    }
    if (!error) {
        return;
    }
    plan.open_fds.clear();
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        fail("getrlimit RLIMIT_NOFILE");
    }
    plan.fd_limit = limit.rlim_max < static_cast<rlim_t>(std::numeric_limits<int>::max())
                        ? static_cast<int>(limit.rlim_max)
                        : std::numeric_limits<int>::max();
}

std::string seconds(std::chrono::milliseconds duration)
{
    std::ostringstream text;
    text << std::chrono::duration<double>(duration).count() << " s";
    return text.str();
}

// What a run that overstays its time limit fails with; everything is ended
// as the exception leaves run.
std::runtime_error still_running(const Spawn& spawn)
{
    return std::runtime_error(spawn.argv.at(0) + " was still running after " + seconds(spawn.time_limit) +
                              ", and was killed");
}

// Returns once the program has been execed, and throws if it could not be:
// end of file on the status pipe means the exec went through.
void await_exec(const Spawn& spawn, const Fd& status, const Deadline& deadline)
{
    std::vector<pollfd> fds{{.fd = status.get(), .events = POLLIN, .revents = 0},
                            {.fd = deadline.fd(), .events = POLLIN, .revents = 0}};
    wait_for(fds);
    if (fds[0].revents == 0) {
        throw still_running(spawn);
    }
    ChildFailure failure{};
    ssize_t got = 0;
    do {
        got = ::read(status.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        fail("read");
    }
    if (got > 0) {
        fail("cannot start " + spawn.argv.at(0) + ": " + failure.step, failure.error);
    }
}

// How the program ended, from the keeper's report; throws if the keeper
// ended without one.
Report read_report(const Spawn& spawn, const Keeper& keeper)
{
    Report report{};
    ssize_t got = 0;
    do {
        got = ::read(keeper.report(), &report, sizeof report);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof report) {
        throw std::runtime_error("the keeper of " + spawn.argv.at(0) + " ended before it could say how it ended");
    }
    return report;
}

// All that a run sets up before the fork: the child's descriptors and what
// this process keeps of them, the arguments and the environment, and the
// plan, which points into them.
struct Prepared {
    Fd input_end;
    SinkPlan out;
    SinkPlan err;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    Pipe status;
    Pipe report;
    ChildPlan plan;
};

// Standard input as the case has it: the data is written up front and the
// write end closed, so a child that did read would see the data and then end
// of file, never block. A pipe holds only so much, and more would block this
// write forever.
void prepare_input(const Spawn& spawn, Prepared& prepared)
{
    if (spawn.input_closed) {
        return;
    }
    Pipe pipe = make_pipe();
    const int capacity = control(pipe.write.get(), F_GETPIPE_SZ);
    if (capacity < 0) {
        fail("fcntl F_GETPIPE_SZ");
    }
    if (spawn.input.size() > static_cast<std::size_t>(capacity)) {
        throw std::length_error("test input of " + std::to_string(spawn.input.size()) +
                                " bytes is more than a pipe holds (" + std::to_string(capacity) + " bytes)");
    }
    write_all(pipe.write.get(), spawn.input, "standard input's pipe");
    pipe.write.reset();
    prepared.input_end = std::move(pipe.read);
    prepared.plan.standard[STDIN_FILENO] = prepared.input_end.get();
}

// The program and its arguments, and the environment: this process's,
// without what the case unsets. execve takes them as pointers to mutable
// characters.
void prepare_command(const Spawn& spawn, Prepared& prepared)
{
    ChildPlan& plan = prepared.plan;
    prepared.args = spawn.argv;
    for (std::string& arg : prepared.args) {
        plan.argv.push_back(arg.data());
    }
    plan.argv.push_back(nullptr);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): the C library's array
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view assignment(*variable);
        if (std::ranges::find(spawn.unset, assignment.substr(0, assignment.find('='))) == spawn.unset.end()) {
            prepared.environment.emplace_back(assignment);
        }
    }
    for (std::string& variable : prepared.environment) {
        plan.envp.push_back(variable.data());
    }
    plan.envp.push_back(nullptr);
    const std::optional<std::string> program = find_program(spawn.argv.at(0));
    if (!program) {
        throw std::system_error(ENOENT, std::generic_category(),
                                "cannot start " + spawn.argv.at(0) + ": not found on PATH");
    }
    plan.program = *program;
}

void prepare(const Spawn& spawn, Prepared& prepared)
{
    ChildPlan& plan = prepared.plan;
    plan.user_namespace = may_make_user_namespace();
    prepare_input(spawn, prepared);
    prepared.out = plan_sink(spawn.out, spawn.scratch);
    prepared.err = plan_sink(spawn.err, spawn.scratch);
    plan.standard[STDOUT_FILENO] = prepared.out.child_end.get();
    plan.standard[STDERR_FILENO] = prepared.err.child_end.get();
    prepare_command(spawn, prepared);
    prepared.status = make_pipe();
    prepared.report = make_pipe();
    plan.status_fd = prepared.status.write.get();
    plan.report_fd = prepared.report.write.get();
}

// Reads the outputs as the program writes them, each to its end, together,
// so that a program filling one never waits on a parent reading the other;
// and sees the program's end as it comes, by the keeper's report, whoever
// holds the outputs open. Returns the program's wait status; throws if it
// overstays its time limit, or leaves something running.
int await_end(const Spawn& spawn, Prepared& prepared, Keeper& keeper, const Deadline& deadline, Outcome& outcome)
{
    std::vector<std::pair<Fd*, std::string*>> outputs;
    if (prepared.out.read_end.is_open()) {
        outputs.emplace_back(&prepared.out.read_end, &outcome.out);
    }
    if (prepared.err.read_end.is_open()) {
        outputs.emplace_back(&prepared.err.read_end, &outcome.err);
    }
    std::optional<Report> ended;
    while (!ended || !outputs.empty()) {
        std::vector<pollfd> fds{{.fd = deadline.fd(), .events = POLLIN, .revents = 0},
                                {.fd = ended ? -1 : keeper.report(), .events = POLLIN, .revents = 0}};
        for (const auto& output : outputs) {
            fds.push_back({.fd = output.first->get(), .events = POLLIN, .revents = 0});
        }
        wait_for(fds);
        if (fds[0].revents != 0) {
            if (!ended) {
                throw still_running(spawn);
            }
            throw std::runtime_error(spawn.argv.at(0) + " ended (" + describe(ended->wait_status) +
                                     "), but its outputs were still open after " + seconds(spawn.time_limit));
        }
        for (std::size_t i = outputs.size(); i-- > 0;) {
            if (fds[i + 2].revents != 0 && !read_some(fds[i + 2].fd, *outputs[i].second)) {
                outputs[i].first->reset();
                outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (fds[1].revents != 0) {
            ended = read_report(spawn, keeper);
            const std::vector<Process> left = running_descendants(keeper.pid(), ended->init);
            if (!left.empty()) {
                keeper.end();
                throw LeftRunning(spawn.argv.at(0) + " ended (" + describe(ended->wait_status) +
                                  "), leaving running what it started, which was then killed: " + describe(left));
            }
        }
    }
    outcome.held = ended->held;
    return ended->wait_status;
}

}  // namespace

Outcome run(const Spawn& spawn)
{
    // The parent itself must survive writing into a pipe whose reader is gone.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        fail("signal");
    }
    const DefaultSigchld default_sigchld;

    Prepared prepared;
    prepare(spawn, prepared);
    ChildPlan& plan = prepared.plan;
    const Deadline deadline(spawn.time_limit);
    list_open_fds(plan);
    plan.suite = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        keep(plan, spawn);
    }
    Keeper keeper(pid, std::move(prepared.report.read));
    prepared.status.write.reset();
    prepared.report.write.reset();
    prepared.out.child_end.reset();
    prepared.err.child_end.reset();

    await_exec(spawn, prepared.status.read, deadline);
    Outcome outcome;
    outcome.wait_status = await_end(spawn, prepared, keeper, deadline, outcome);
    keeper.end();

    if (prepared.out.file.is_open()) {
        outcome.out = read_back(prepared.out.file);
    }
    if (prepared.err.file.is_open()) {
        outcome.err = read_back(prepared.err.file);
    }
    if (prepared.input_end.is_open()) {
        while (read_some(prepared.input_end.get(), outcome.unread)) {
        }
    }
    return outcome;
}

// The child execs exactly the file found, so one that cannot run fails with
// the system's reason rather than being handed to a shell.
std::optional<std::string> find_program(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): the tests run on one thread
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    for (;;) {
        const std::size_t end = std::min(directories.find(':'), directories.size());
        const std::string_view directory = directories.substr(0, end);
        std::string candidate = std::string(directory.empty() ? "." : directory) + "/" + name;
        struct stat status{};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == directories.size()) {
            break;
        }
        directories.remove_prefix(end + 1);
    }
    return std::nullopt;
}

Hold how_runs_hold()
{
    static const Hold held = [] {
        Spawn spawn;
        spawn.argv = {"true"};
        return run(spawn).held;
    }();
    return held;
}

std::string describe(int wait_status)
{
    if (WIFEXITED(wait_status)) {
        return "exit status " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        return std::string("killed by signal ") + ::strsignal(WTERMSIG(wait_status));
    }
    return "wait status " + std::to_string(wait_status);
}

Deadline::Deadline(std::chrono::milliseconds limit) : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC))
{
    if (fd_ < 0) {
        fail("timerfd_create");
    }
    // Moved above 2, as every descriptor of the harness is.
    fd_ = own(fd_, "timerfd_create").release();
    using std::chrono::duration_cast;
    const auto whole = duration_cast<std::chrono::seconds>(limit);
    const auto rest = duration_cast<std::chrono::nanoseconds>(limit - whole);
    // A limit of zero would disarm the timer; one nanosecond is as good as none.
    const itimerspec once{.it_interval = {},
                          .it_value = {.tv_sec = static_cast<time_t>(whole.count()),
                                       .tv_nsec = limit.count() > 0 ? static_cast<long>(rest.count()) : 1}};
    if (::timerfd_settime(fd_, 0, &once, nullptr) != 0) {
        const int error = errno;
        ::close(fd_);
        fail("timerfd_settime", error);
    }
}

Deadline::~Deadline()
{
    ::close(fd_);
}

bool Deadline::passed() const
{
    pollfd timer{.fd = fd_, .events = POLLIN, .revents = 0};
    return ::poll(&timer, 1, 0) > 0;
}

int kernel_sigaction(int signal, const KernelSigaction* action, KernelSigaction* old) noexcept
{
    // The size of the kernel's signal set, one bit for each of its signals:
    // 64 of them, or 128 on MIPS. The C library's NSIG is one above the
    // highest signal it numbers, 65, or 128 on MIPS, where it leaves out the
    // kernel's last, so NSIG / 8 is the set's size in bytes on both.
    constexpr std::size_t sigset_size = NSIG / 8;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the C library's syscall
    return static_cast<int>(::syscall(SYS_rt_sigaction, signal, action, old, sigset_size));
}

}  // namespace test
