#include "spawn.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
namespace {

[[noreturn]] void fail(const std::string& what, int error = errno)
{
    throw std::system_error(error, std::generic_category(), what);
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

struct Pipe {
    Fd read;
    Fd write;
};

// One of posix_spawn's objects, set up when made and destroyed with its scope.
template <typename T, int (*init)(T*), int (*destroy)(T*)>
class SpawnObject {
public:
    SpawnObject() { init(&value_); }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject(SpawnObject&&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;
    SpawnObject& operator=(SpawnObject&&) = delete;
    ~SpawnObject() { destroy(&value_); }

    T* get() { return &value_; }

private:
    T value_{};
};

using FileActions =
    SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using Attributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

Pipe make_pipe()
{
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    return {Fd(fds[0]), Fd(fds[1])};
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

// What the child's descriptor `target` is set up from; `parent_end` is the
// end of a captured pipe that the parent keeps.
void plan_sink(Sink sink, int target, posix_spawn_file_actions_t& actions, std::vector<Fd>& child_ends, Fd& parent_end)
{
    switch (sink) {
    case Sink::capture: {
        Pipe pipe = make_pipe();
        posix_spawn_file_actions_adddup2(&actions, pipe.write.get(), target);
        child_ends.push_back(std::move(pipe.write));
        parent_end = std::move(pipe.read);
        break;
    }
    case Sink::closed:
        posix_spawn_file_actions_addclose(&actions, target);
        break;
    case Sink::full_device: {
        Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));  // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX's open
        if (!full.is_open()) {
            fail("open /dev/full");
        }
        posix_spawn_file_actions_adddup2(&actions, full.get(), target);
        child_ends.push_back(std::move(full));
        break;
    }
    case Sink::broken_pipe: {
        Pipe pipe = make_pipe();
        pipe.read.reset();
        posix_spawn_file_actions_adddup2(&actions, pipe.write.get(), target);
        child_ends.push_back(std::move(pipe.write));
        break;
    }
    }
}

}  // namespace

Outcome run(const Spawn& spawn)
{
    // The parent itself must survive writing into a pipe whose reader is gone.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        fail("signal");
    }

    FileActions file_actions;
    posix_spawn_file_actions_t& actions = *file_actions.get();
    Attributes spawn_attributes;
    posix_spawnattr_t& attributes = *spawn_attributes.get();

    std::vector<Fd> child_ends;  // closed in the parent once the child has them
    Fd input_end;
    if (spawn.input_closed) {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    } else {
        // The data is written up front and the write end closed, so a child
        // that did read would see the data and then end of file, never block.
        Pipe pipe = make_pipe();
        write_all(pipe.write.get(), spawn.input);
        pipe.write.reset();
        posix_spawn_file_actions_adddup2(&actions, pipe.read.get(), STDIN_FILENO);
        input_end = std::move(pipe.read);
    }
    Fd out_end;
    Fd err_end;
    plan_sink(spawn.out, STDOUT_FILENO, actions, child_ends, out_end);
    plan_sink(spawn.err, STDERR_FILENO, actions, child_ends, err_end);

    sigset_t signals;
    sigemptyset(&signals);
    if (!spawn.sigpipe_ignored) {
        sigaddset(&signals, SIGPIPE);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // posix_spawn takes the arguments as pointers to mutable characters.
    std::vector<std::string> args = spawn.argv;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    child_ends.clear();
    if (error != 0) {
        fail("cannot start " + spawn.argv.at(0), error);
    }

    Outcome outcome;
    std::vector<std::pair<Fd*, std::string*>> pipes;
    if (out_end.is_open()) {
        pipes.emplace_back(&out_end, &outcome.out);
    }
    if (err_end.is_open()) {
        pipes.emplace_back(&err_end, &outcome.err);
    }
    drain(pipes);

    while (::waitpid(pid, &outcome.wait_status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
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
