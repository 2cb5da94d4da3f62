// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT

#include "spawn.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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
Fd own(int fd, const char* call)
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
    return {own(read.release(), "pipe2"), own(write.release(), "pipe2")};
}

// A regular file with no name, so nothing is left behind however the run ends.
Fd make_file()
{
    std::string path = (std::filesystem::temp_directory_path() / "substring-demo-test-XXXXXX").string();
    Fd file = own(::mkostemp(path.data(), O_CLOEXEC), "mkostemp");
    if (::unlink(path.c_str()) != 0) {
        fail("unlink " + path);
    }
    return file;
}

void write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno != EINTR) {
            fail("write");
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

// Reads every pipe to its end together, so that a child filling one pipe
// never waits on a parent that is reading the other.
void drain(std::vector<std::pair<Fd*, std::string*>> pipes)
{
    while (!pipes.empty()) {
        std::vector<pollfd> fds;
        fds.reserve(pipes.size());
        for (const auto& pipe : pipes) {
            fds.push_back({pipe.first->get(), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("poll");
        }
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents != 0 && !read_some(fds[i].fd, *pipes[i].second)) {
                pipes[i].first->reset();
                pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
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
    int open_limit = 0;                       // one above the highest descriptor the child may have open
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
    // descriptor at a time up to the limit on open descriptors.
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        if (errno != ENOSYS && errno != EINVAL && errno != EPERM) {
            give_up(status_fd, "close_range");
        }
        for (int fd = STDERR_FILENO + 1; fd < plan.open_limit; ++fd) {
            if (control(fd, F_SETFD, FD_CLOEXEC) != 0 && errno != EBADF) {
                give_up(status_fd, "fcntl F_SETFD FD_CLOEXEC");
            }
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
    // asks it to.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;  // NOLINT(cppcoreguidelines-pro-type-union-access): POSIX's sigaction
    for (int signal = 1; signal < NSIG; ++signal) {
        // SIGKILL, SIGSTOP and the C library's own signals refuse, and keep
        // their default action anyway.
        if (::sigaction(signal, &action, nullptr) != 0 && errno != EINVAL) {
            give_up(status_fd, "sigaction SIG_DFL");
        }
    }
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
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0) {
        give_up(status_fd, "setrlimit RLIMIT_CORE");
    }
    if (spawn.file_size_limit) {
        const rlimit limit{*spawn.file_size_limit, *spawn.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            give_up(status_fd, "setrlimit RLIMIT_FSIZE");
        }
    }
}

// Runs in the child: sets it up as planned and as the case asks, and execs
// the program.
[[noreturn]] void start_child(const ChildPlan& plan, const Spawn& spawn, int status_fd)
{
    set_up_descriptors(plan, status_fd);
    set_up_signals(spawn, status_fd);
    set_up_limits(spawn, status_fd);
    ::execv(plan.program.c_str(), plan.argv.data());
    give_up(status_fd, "exec");
}

// A started child, killed and reaped if the parent gives up on it.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child(Child&&) = delete;
    Child& operator=(const Child&) = delete;
    Child& operator=(Child&&) = delete;
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // The pid is forgotten once waitpid has answered for it, whatever the
    // answer: a reaped pid may belong to another process by now.
    int wait()
    {
        int status = 0;
        pid_t reaped = 0;
        do {
            reaped = ::waitpid(pid_, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        pid_ = -1;
        if (reaped < 0) {
            fail("waitpid");
        }
        return status;
    }

private:
    pid_t pid_;
};

// The file that a program name stands for: the name itself where it holds a
// slash, else the first executable file of that name in a directory of
// PATH. The child execs exactly that file, so one that cannot run fails
// with the system's reason rather than being handed to a shell.
std::string find_program(const std::string& name)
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
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == directories.size()) {
            break;
        }
        directories.remove_prefix(end + 1);
    }
    throw std::system_error(ENOENT, std::generic_category(), "cannot start " + name + ": not found on PATH");
}

// SIGCHLD at its default action for as long as it is in scope, and then as
// it was. A runner that ignores SIGCHLD would have the kernel reap every
// child at once, and leave waitpid nothing to wait for.
class DefaultSigchld {
public:
    DefaultSigchld()
    {
        struct sigaction action {};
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
    struct sigaction saved_ {};
};

// The soft limit on open descriptors, as an int.
int open_limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        fail("getrlimit RLIMIT_NOFILE");
    }
    return limit.rlim_cur < static_cast<rlim_t>(std::numeric_limits<int>::max()) ? static_cast<int>(limit.rlim_cur)
                                                                                 : std::numeric_limits<int>::max();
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
    plan.open_limit = open_limit();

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
        write_all(pipe.write.get(), spawn.input);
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
    plan.program = find_program(spawn.argv.at(0));

    Pipe status = make_pipe();
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        start_child(plan, spawn, status.write.get());
    }
    Child child(pid);
    status.write.reset();
    out.child_end.reset();
    err.child_end.reset();

    // End of file on the status pipe means the exec went through.
    ChildFailure failure{};
    ssize_t got = 0;
    do {
        got = ::read(status.read.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        fail("read");
    }
    if (got > 0) {
        child.wait();
        fail("cannot start " + spawn.argv.at(0) + ": " + failure.step, failure.error);
    }

    Outcome outcome;
    std::vector<std::pair<Fd*, std::string*>> pipes;
    if (out.pipe_end.is_open()) {
        pipes.emplace_back(&out.pipe_end, &outcome.out);
    }
    if (err.pipe_end.is_open()) {
        pipes.emplace_back(&err.pipe_end, &outcome.err);
    }
    drain(pipes);
    outcome.wait_status = child.wait();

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
