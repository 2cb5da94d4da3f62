// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT

#include "spawn.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what, int error = errno)
{
    throw std::system_error(error, std::generic_category(), what);
}

// fcntl for the commands that take an int or nothing.
int control(int fd, int command, int argument = 0)
{
    return ::fcntl(fd, command, argument);  // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX's fcntl
}

// A file descriptor that is closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Takes a new close-on-exec descriptor from a call that made it (or failed
// with -1). It is moved above 2 if it landed there: a runner may start the
// tests with a standard descriptor closed, and the child's 0 to 2 are set up
// from these.
Fd own(int fd, const std::string& call)
{
    if (fd < 0) {
        fail(call);
    }
    Fd owned(fd);
    if (fd <= STDERR_FILENO) {
        owned = Fd(control(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
        if (!owned.is_open()) {
            fail("fcntl F_DUPFD_CLOEXEC");
        }
    }
    return owned;
}

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe()
{
    std::array<int, 2> fds{};
    const int result = ::pipe2(fds.data(), O_CLOEXEC);
    if (result != 0) {
        fail("pipe2");
    }
    Fd read(fds[0]);
    Fd write(fds[1]);
    return {.read = own(read.release(), "pipe2"), .write = own(write.release(), "pipe2")};
}

// Why a directory opened for scratch files is not safe to make them in, or
// nothing if it is: it must be a directory that this user or root owns, and
// that no one else can write in, unless the sticky bit keeps them from
// renaming or removing what others made there, as in /tmp.
std::string unsafe_because(int directory)
{
    struct stat status{};
    if (::fstat(directory, &status) != 0) {
        return std::string("cannot be examined: ") + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "is not a directory";
    }
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        return "belongs to another user";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
        return "can be written by other users";
    }
    if (::faccessat(directory, ".", W_OK | X_OK, 0) != 0) {
        return std::string("cannot be written here: ") + std::strerror(errno);
    }
    return "";
}

// The directory opened as one, or an account of why it cannot be used.
std::pair<Fd, std::string> open_directory(int base, const std::string& path)
{
    // O_DIRECTORY refuses anything else, so a device or a FIFO is never opened.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's openat
    Fd directory(::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.is_open()) {
        return {Fd(),
                errno == ENOTDIR ? "is not a directory" : std::string("cannot be opened: ") + std::strerror(errno)};
    }
    std::string problem = unsafe_because(directory.get());
    if (!problem.empty()) {
        return {Fd(), std::move(problem)};
    }
    return {own(directory.release(), "openat " + path), ""};
}

std::string joined(const std::vector<std::string>& reasons)
{
    std::string text;
    for (const std::string& reason : reasons) {
        text += (text.empty() ? "" : "; ") + reason;
    }
    return text;
}

// The directory of the suite's binary: a build tree, which its owner alone
// writes in.
std::string binary_directory()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// The file's name in the scratch directory: random, so that no one can
// guess it ahead, though a name that is taken only means another try.
std::string random_name()
{
    static std::random_device source;
    std::ostringstream name;
    name << "substring-demo-test-" << std::hex << source() << source();
    return name.str();
}

// The process's own scratch directory, chosen once, and said where it is not
// TMPDIR's.
const ScratchLocation& process_scratch_location()
{
    static const ScratchLocation location = [] {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests run on one thread
        ScratchLocation chosen = choose_scratch_location(std::getenv("TMPDIR"));
        if (!chosen.note.empty()) {
            static_cast<void>(std::fputs(("substring-demo-tests: " + chosen.note + "\n").c_str(), stderr));
        }
        return chosen;
    }();
    return location;
}

// A regular file with no name, so nothing is left behind however the run
// ends.
Fd make_file()
{
    const int directory = process_scratch_location().fd;
    constexpr int tries = 100;
    for (int i = 0; i < tries; ++i) {
        try {
            return own(create_unnamed_file(directory, random_name()), "openat");
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::file_exists) {
                throw;
            }
        }
    }
    fail("openat in " + process_scratch_location().path, EEXIST);
}

void write_all(int fd, std::string_view data, const std::string& what)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno != EINTR) {
            fail("write " + what);
        }
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }
}

// Reads what is available on fd into text; returns false at end of file.
bool read_some(int fd, std::string& text)
{
    constexpr std::size_t chunk = 4096;
    std::array<char, chunk> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) {
            return true;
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

// Waits until one of fds is ready or the deadline has passed; false for
// the deadline.
bool poll_until(std::vector<pollfd>& fds, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        const auto timeout = std::min<decltype(left)>(left, std::numeric_limits<int>::max());
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(timeout));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            fail("poll");
        }
    }
}

// Reads every pipe to its end together, so that a child filling one pipe
// never waits on a parent that is reading the other. False if a pipe is
// still open at the deadline.
bool drain(std::vector<std::pair<Fd*, std::string*>> pipes, Clock::time_point deadline)
{
    while (!pipes.empty()) {
        std::vector<pollfd> fds;
        fds.reserve(pipes.size());
        for (const auto& pipe : pipes) {
            fds.push_back({pipe.first->get(), POLLIN, 0});
        }
        if (!poll_until(fds, deadline)) {
            return false;
        }
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents != 0 && !read_some(fds[i].fd, *pipes[i].second)) {
                pipes[i].first->reset();
                pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    return true;
}

// How one of the child's standard output descriptors is set up, and what
// the parent keeps of it.
struct SinkPlan {
    Fd child_end;  // what the child's descriptor becomes; none leaves it closed
    Fd pipe_end;   // the read end of a captured pipe
    Fd file;       // a regular file, read back after the run
};

SinkPlan plan_sink(Sink sink)
{
    SinkPlan plan;
    switch (sink) {
    case Sink::capture: {
        Pipe pipe = make_pipe();
        plan.child_end = std::move(pipe.write);
        plan.pipe_end = std::move(pipe.read);
        break;
    }
    case Sink::file:
        plan.file = make_file();
        plan.child_end = own(control(plan.file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1), "fcntl F_DUPFD_CLOEXEC");
        break;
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

// The descriptors and arguments the child gets, worked out before the fork.
struct ChildPlan {
    std::array<int, 3> standard{-1, -1, -1};  // what becomes descriptor 0, 1 and 2; -1 leaves it closed
    std::string program;                      // the path that is executed
    std::vector<char*> argv;                  // ends in a null pointer
    std::vector<int> open_fds;                // the descriptors open above 2 just before the fork
    int fd_limit = 0;                         // where they could not be listed: one above the highest there may be
    pid_t parent = 0;                         // the process that forks the child
};

// What a child that could not be set up or started tells its parent.
struct ChildFailure {
    const char* step;
    int error;
};

// Ends a child that could not be set up or started, telling the parent why
// through status_fd. Should even that write fail, the parent sees only the
// exit status.
[[noreturn]] void give_up(int status_fd, const char* step)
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

// The child's steps, each run in the child after the fork. Any step that
// fails is reported through status_fd, which closes on a good exec.

// Descriptors 0 to 2 as planned, and nothing else open across the exec.
void set_up_descriptors(const ChildPlan& plan, int status_fd)
{
    for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
        const int source = plan.standard.at(static_cast<std::size_t>(target));
        if (source >= 0 ? ::dup2(source, target) < 0 : ::close(target) != 0 && errno != EBADF) {
            give_up(status_fd, source >= 0 ? "dup2" : "close");
        }
    }
    // What this process opened is close-on-exec already; what it inherited
    // from the runner may not be. Everything above 2 is marked so here, by
    // close_range where the kernel has it and a sandbox allows it, else one
    // descriptor at a time: those the parent listed (the listing's own is
    // gone by now), or every one below the hard limit where it could not list
    // them.
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        if (errno != ENOSYS && errno != EINVAL && errno != EPERM) {
            give_up(status_fd, "close_range");
        }
        // A descriptor that is not open, or not the program's to touch (as
        // valgrind's are not), is passed over.
        const auto close_on_exec = [status_fd](int fd) {
            if (control(fd, F_SETFD, FD_CLOEXEC) != 0 && errno != EBADF) {
                give_up(status_fd, "fcntl F_SETFD FD_CLOEXEC");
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
        give_up(status_fd, "fcntl F_SETFD");
    }
}

void set_up_signals(const Spawn& spawn, int status_fd)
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
            give_up(status_fd, "rt_sigaction SIG_DFL");
        }
    }
    struct sigaction action{};
    action.sa_handler = SIG_IGN;  // NOLINT(cppcoreguidelines-pro-type-union-access): POSIX's sigaction
    for (const int signal : spawn.ignored_signals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            give_up(status_fd, "sigaction SIG_IGN");
        }
    }
    sigset_t mask;
    if (::sigemptyset(&mask) != 0) {
        give_up(status_fd, "sigemptyset");
    }
    for (const int signal : spawn.blocked_signals) {
        if (::sigaddset(&mask, signal) != 0) {
            give_up(status_fd, "sigaddset");
        }
    }
    if (::sigprocmask(SIG_SETMASK, &mask, nullptr) != 0) {
        give_up(status_fd, "sigprocmask");
    }
}

void set_up_limits(const Spawn& spawn, int status_fd)
{
    // A case that ends the program by a signal leaves no core file behind.
    const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0) {
        give_up(status_fd, "setrlimit RLIMIT_CORE");
    }
    if (spawn.file_size_limit) {
        const rlimit limit{.rlim_cur = *spawn.file_size_limit, .rlim_max = *spawn.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            give_up(status_fd, "setrlimit RLIMIT_FSIZE");
        }
    }
}

// Runs in the child: sets it up as planned and as the case asks, and execs
// the program.
[[noreturn]] void start_child(const ChildPlan& plan, const Spawn& spawn, int status_fd)
{
    // A process group of its own, which the parent kills whole at the time
    // limit, with what the child started in it; and killed itself should the
    // parent die first (that parent's exit included, when it is a suite run
    // by a case), as it may have before the prctl.
    if (::setpgid(0, 0) != 0) {
        give_up(status_fd, "setpgid");
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): Linux's prctl
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) {
        give_up(status_fd, "prctl PR_SET_PDEATHSIG");
    }
    if (::getppid() != plan.parent) {
        ::_exit(cannot_start);
    }
    set_up_descriptors(plan, status_fd);
    set_up_signals(spawn, status_fd);
    set_up_limits(spawn, status_fd);
    ::execv(plan.program.c_str(), plan.argv.data());
    give_up(status_fd, "exec");
}

// A started child, killed with its process group and reaped if the parent
// gives up on it.
class Child {
public:
    // The child's group is made here too, so that it is there before the
    // parent may kill it; once the child has execed, the call fails, and the
    // child has made it itself.
    explicit Child(pid_t pid) : pid_(pid) { ::setpgid(pid_, pid_); }
    Child(const Child&) = delete;
    Child(Child&&) = delete;
    Child& operator=(const Child&) = delete;
    Child& operator=(Child&&) = delete;
    ~Child()
    {
        if (pid_ > 0) {
            if (::kill(-pid_, SIGKILL) != 0) {
                ::kill(pid_, SIGKILL);
            }
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // Waits until the child has ended or the deadline has passed; its wait
    // status, or none for the deadline. The pid is forgotten once waitpid has
    // answered for it, whatever the answer: a reaped pid may belong to
    // another process by now.
    std::optional<int> wait_until(Clock::time_point deadline)
    {
        constexpr auto longest_pause = std::chrono::milliseconds(10);
        Clock::duration pause = std::chrono::milliseconds(1);
        for (;;) {
            int status = 0;
            const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
            if (reaped == pid_) {
                pid_ = -1;
                return status;
            }
            if (reaped < 0 && errno != EINTR) {
                pid_ = -1;
                fail("waitpid");
            }
            const Clock::duration left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::min(pause, left));
            pause = std::min<Clock::duration>(pause * 2, longest_pause);
        }
    }

private:
    pid_t pid_;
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

// What a run that overstays its time limit fails with; the child is killed
// and reaped as the exception leaves run.
std::runtime_error still_running(const Spawn& spawn)
{
    std::ostringstream message;
    message << spawn.argv.at(0) << " was still running after "
            << std::chrono::duration<double>(spawn.time_limit).count() << " s, and was killed";
    return std::runtime_error(message.str());
}

// Returns once the child has execed its program, and throws if it could
// not: end of file on the status pipe means the exec went through.
void await_exec(const Spawn& spawn, Child& child, const Fd& status, Clock::time_point deadline)
{
    std::vector<pollfd> status_ready{{.fd = status.get(), .events = POLLIN, .revents = 0}};
    if (!poll_until(status_ready, deadline)) {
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
        if (!child.wait_until(deadline)) {
            throw still_running(spawn);
        }
        fail("cannot start " + spawn.argv.at(0) + ": " + failure.step, failure.error);
    }
}

}  // namespace

Outcome run(const Spawn& spawn)
{
    // The parent itself must survive writing into a pipe whose reader is gone.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        fail("signal");
    }
    const DefaultSigchld default_sigchld;

    ChildPlan plan;

    Fd input_end;
    if (!spawn.input_closed) {
        // The data is written up front and the write end closed, so a child
        // that did read would see the data and then end of file, never block.
        // A pipe holds only so much, and more would block this write forever.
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
        input_end = std::move(pipe.read);
        plan.standard[STDIN_FILENO] = input_end.get();
    }
    SinkPlan out = plan_sink(spawn.out);
    SinkPlan err = plan_sink(spawn.err);
    plan.standard[STDOUT_FILENO] = out.child_end.get();
    plan.standard[STDERR_FILENO] = err.child_end.get();

    // execv takes the arguments as pointers to mutable characters.
    std::vector<std::string> args = spawn.argv;
    plan.argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        plan.argv.push_back(arg.data());
    }
    plan.argv.push_back(nullptr);
    const std::optional<std::string> program = find_program(spawn.argv.at(0));
    if (!program) {
        throw std::system_error(ENOENT, std::generic_category(),
                                "cannot start " + spawn.argv.at(0) + ": not found on PATH");
    }
    plan.program = *program;

    Pipe status = make_pipe();
    list_open_fds(plan);
    plan.parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        start_child(plan, spawn, status.write.get());
    }
    Child child(pid);
    const Clock::time_point deadline = Clock::now() + spawn.time_limit;
    status.write.reset();
    out.child_end.reset();
    err.child_end.reset();

    await_exec(spawn, child, status.read, deadline);

    Outcome outcome;
    std::vector<std::pair<Fd*, std::string*>> pipes;
    if (out.pipe_end.is_open()) {
        pipes.emplace_back(&out.pipe_end, &outcome.out);
    }
    if (err.pipe_end.is_open()) {
        pipes.emplace_back(&err.pipe_end, &outcome.err);
    }
    const std::optional<int> wait_status = drain(pipes, deadline) ? child.wait_until(deadline) : std::nullopt;
    if (!wait_status) {
        throw still_running(spawn);
    }
    outcome.wait_status = *wait_status;

    if (out.file.is_open()) {
        outcome.out = read_back(out.file);
    }
    if (err.file.is_open()) {
        outcome.err = read_back(err.file);
    }
    if (input_end.is_open()) {
        while (read_some(input_end.get(), outcome.unread)) {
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

ScratchLocation choose_scratch_location(const char* tmpdir)
{
    ScratchLocation location;
    std::vector<std::string> passed_over;
    // Takes the directory at path (relative to base) where it will do, and
    // else says why not.
    const auto take = [&location](int base, const std::string& path) {
        auto [directory, problem] = open_directory(base, path);
        location.fd = directory.release();
        return problem;
    };
    if (tmpdir != nullptr && *tmpdir != '\0') {
        location.path = tmpdir;
        if (const std::string problem = take(AT_FDCWD, location.path); !problem.empty()) {
            passed_over.push_back("TMPDIR " + location.path + " " + problem);
        }
    }
    if (location.fd < 0) {
        location.path = "/tmp";
        if (const std::string problem = take(AT_FDCWD, location.path); !problem.empty()) {
            passed_over.push_back(location.path + " " + problem);
        }
    }
    if (location.fd < 0) {
        // A directory of the suite's own beside its binary, made where it is
        // missing, and used only if it is still this user's alone.
        const std::string parent = binary_directory();
        const std::string name = "substring-demo-test-scratch";
        location.path = parent + "/" + name;
        auto [parent_directory, problem] = open_directory(AT_FDCWD, parent);
        if (!parent_directory.is_open()) {
            passed_over.push_back(parent + " " + problem);
        } else if (::mkdirat(parent_directory.get(), name.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
            passed_over.push_back(location.path + " cannot be made: " + std::strerror(errno));
        } else if (problem = take(parent_directory.get(), name); !problem.empty()) {
            passed_over.push_back(location.path + " " + problem);
        }
    }
    if (location.fd < 0) {
        throw std::runtime_error("no directory for scratch files: " + joined(passed_over));
    }
    if (!passed_over.empty()) {
        location.note = joined(passed_over) + ", so scratch files go to " + location.path;
    }
    return location;
}

int create_unnamed_file(int directory, const std::string& name)
{
    // Created anew (O_EXCL, which also refuses a symbolic link in its place,
    // as O_NOFOLLOW does), readable and writable by this user alone whatever
    // the umask, and its name gone before anything is written.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's openat
    Fd file(::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.is_open()) {
        fail("openat " + name);
    }
    if (::unlinkat(directory, name.c_str(), 0) != 0) {
        fail("unlinkat " + name);
    }
    return file.release();
}

ScratchDirectory::ScratchDirectory(const std::string& parent) : path_(parent + "/substring-demo-test-XXXXXX")
{
    if (::mkdtemp(path_.data()) == nullptr) {
        fail("mkdtemp in " + parent);
    }
}

ScratchDirectory::~ScratchDirectory()
{
    for (const std::string& file : files_) {
        ::unlink(file.c_str());
    }
    ::rmdir(path_.c_str());
}

std::string ScratchDirectory::add_file(const std::string& name, std::string_view text, mode_t mode)
{
    std::string path = path_ + "/" + name;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
    Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.is_open()) {
        fail("open " + path);
    }
    files_.push_back(path);
    write_all(file.get(), text, path);
    if (::fchmod(file.get(), mode) != 0) {
        fail("fchmod " + path);
    }
    if (::close(file.release()) != 0) {
        fail("close " + path);
    }
    return path;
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

}  // namespace test
