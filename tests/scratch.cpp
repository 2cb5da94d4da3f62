// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT

#include "scratch.hpp"

#include "fd.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
namespace {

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

// The names that path is made of, in order; an absolute path's first is "/".
std::deque<std::string> components(std::string_view path)
{
    std::deque<std::string> names;
    if (path.starts_with('/')) {
        names.emplace_back("/");
    }
    while (!path.empty()) {
        const std::size_t end = std::min(path.find('/'), path.size());
        if (end > 0 && path.substr(0, end) != ".") {
            names.emplace_back(path.substr(0, end));
        }
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names;
}

// A path opened one name at a time, so that each symbolic link on the way is
// seen before it is followed, and followed only where this user or root owns
// it: anyone else's could lead anywhere.
class Walk {
public:
    Walk(int base, const std::string& path) : left_(components(path)), where_(open_path(base, "."))
    {
        if (!left_.empty() && left_.front() == "/") {
            walked_.push_back('/');
        }
    }

    // Walks the whole path; returns the directory it leads to, or an account
    // of why it cannot be opened.
    std::pair<Fd, std::string> to_the_end()
    {
        while (where_.is_open() && !left_.empty()) {
            const std::string name = std::move(left_.front());
            left_.pop_front();
            if (name == "/") {
                where_ = open_root();
                continue;
            }
            walked_ += (walked_.empty() || walked_.ends_with('/') ? "" : "/") + name;
            if (std::string problem = step(name); !problem.empty()) {
                return {Fd(), std::move(problem)};
            }
        }
        // O_DIRECTORY refuses anything else, so a device or a FIFO is never
        // opened.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's openat
        Fd directory(where_.is_open() ? ::openat(where_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
        if (!directory.is_open()) {
            return {Fd(), std::string("cannot be opened: ") + std::strerror(errno)};
        }
        return {std::move(directory), ""};
    }

private:
    static constexpr int most_links = 40;  // as the kernel follows in one lookup

    static Fd open_path(int base, const char* name)
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's openat
        return Fd(::openat(base, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }

    // The root directory, by /proc's link to this process's: qemu-user, run
    // with -L (as a port's emulator is), looks each absolute path up in the
    // target's directory first, where "/" is always found.
    static Fd open_root()
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's openat
        Fd root(::openat(AT_FDCWD, "/proc/self/root", O_PATH | O_DIRECTORY | O_CLOEXEC));
        return root.is_open() ? std::move(root) : open_path(AT_FDCWD, "/");
    }

    // Takes the next name: a directory, or a link whose target's names are
    // walked instead; else says why not.
    std::string step(const std::string& name)
    {
        Fd next = open_path(where_.get(), name.c_str());
        struct stat status{};
        if (!next.is_open() || ::fstat(next.get(), &status) != 0) {
            return std::string("cannot be opened: ") + std::strerror(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            return follow(next, status);
        }
        if (!S_ISDIR(status.st_mode)) {
            return "is not a directory";
        }
        where_ = std::move(next);
        return "";
    }

    std::string follow(const Fd& link, const struct stat& status)
    {
        if (status.st_uid != ::geteuid() && status.st_uid != 0) {
            return "follows a symbolic link that belongs to another user: " + walked_;
        }
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlinkat(link.get(), "", target.data(), target.size());
        int error = 0;
        if (length < 0) {
            error = errno;
        } else if (static_cast<std::size_t>(length) == target.size()) {
            error = ENAMETOOLONG;
        } else if (++links_ > most_links) {
            error = ELOOP;
        }
        if (error != 0) {
            return "cannot be opened: " + walked_ + ": " + std::strerror(error);
        }
        const std::deque<std::string> names =
            components(std::string_view(target.data(), static_cast<std::size_t>(length)));
        left_.insert(left_.begin(), names.begin(), names.end());
        return "";
    }

    std::deque<std::string> left_;  // the names still to walk
    std::string walked_;            // the path as walked so far, for messages
    Fd where_;                      // the directory walked to, open (O_PATH)
    int links_ = 0;                 // the links followed
};

// The directory opened as one, or an account of why it cannot be used.
std::pair<Fd, std::string> open_directory(int base, const std::string& path)
{
    auto [directory, problem] = Walk(base, path).to_the_end();
    if (problem.empty()) {
        problem = unsafe_because(directory.get());
    }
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

// The file's name in the scratch directory: random, so that no one can
// guess it ahead, though a name that is taken only means another try.
std::string random_name()
{
    static std::random_device source;
    std::ostringstream name;
    name << "substring-demo-test-" << std::hex << source() << source();
    return name.str();
}

}  // namespace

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
        const std::string parent = suite_directory();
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

int make_unnamed_file(int directory, const std::string& where)
{
    constexpr int tries = 100;
    for (int i = 0; i < tries; ++i) {
        try {
            return create_unnamed_file(directory, random_name());
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::file_exists) {
                throw;
            }
        }
    }
    fail("openat in " + where, EEXIST);
}

std::string suite_directory()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

namespace {

// Removes the scratch directories of this process that are still there once
// it has ended, however it ended (a test's timeout, a signal): a process
// started with the first of them, and left orphaned at once, so that it is
// no descendant that a runner which kills a test's process tree would find
// (ctest does), in a session of its own, out of reach of what is sent to
// this process's group or terminal, and holding none of its outputs. It is
// told of each directory as it is made and as it is removed, through a pipe
// whose end of file tells it that this process has ended; this process,
// ending normally, waits until it has, so that it outlives nothing.
class Janitor {
public:
    static Janitor& of_this_process()
    {
        static Janitor janitor;
        return janitor;
    }

    Janitor(const Janitor&) = delete;
    Janitor(Janitor&&) = delete;
    Janitor& operator=(const Janitor&) = delete;
    Janitor& operator=(Janitor&&) = delete;

    ~Janitor()
    {
        to_janitor_.reset();
        char byte = 0;
        while (::read(janitor_done_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
    }

    void made(const std::string& path) { tell('+', path); }
    void removed(const std::string& path) { tell('-', path); }

private:
    Janitor()
    {
        // A write to a janitor that has gone fails; it does not end this
        // process.
        if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
            fail("signal");
        }
        std::array<int, 2> orders{};
        std::array<int, 2> done{};
        if (::pipe2(orders.data(), O_CLOEXEC) != 0 || ::pipe2(done.data(), O_CLOEXEC) != 0) {
            fail("pipe2");
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            fail("fork");
        }
        if (pid == 0) {
            ::close(orders[1]);
            ::close(done[0]);
            ::setsid();
            const pid_t janitor = ::fork();
            if (janitor == 0) {
                clean_up_after_parent(orders[0]);
            }
            ::_exit(janitor < 0 ? 1 : 0);
        }
        // Where SIGCHLD is ignored, the kernel reaps it, and waitpid finds
        // nothing to wait for.
        int status = 0;
        pid_t waited = 0;
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited == pid && status != 0) {
            fail("fork", EAGAIN);
        }
        ::close(orders[0]);
        ::close(done[1]);
        to_janitor_ = Fd(orders[1]);
        janitor_done_ = Fd(done[0]);
    }

    void tell(char order, const std::string& path)
    {
        const std::string line = order + path + '\n';
        const ssize_t written = ::write(to_janitor_.get(), line.data(), line.size());
        static_cast<void>(written);
    }

    // The janitor's life: "+PATH" and "-PATH" lines until end of file, then
    // the paths still made are removed with all they hold.
    [[noreturn]] static void clean_up_after_parent(int orders) noexcept
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            static_cast<void>(null >= 0 ? ::dup2(null, fd) : ::close(fd));
        }
        try {
            std::vector<std::string> made;
            std::string pending;
            constexpr std::size_t chunk = 4096;
            std::array<char, chunk> buffer{};
            for (ssize_t got = 0; (got = ::read(orders, buffer.data(), buffer.size())) != 0;) {
                if (got < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    break;
                }
                pending.append(buffer.data(), static_cast<std::size_t>(got));
                for (std::size_t end = 0; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                    const std::string path = pending.substr(1, end - 1);
                    if (pending.front() == '+') {
                        made.push_back(path);
                    } else {
                        std::erase(made, path);
                    }
                }
            }
            for (const std::string& path : made) {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } catch (...) {  // NOLINT(bugprone-empty-catch): nothing is left to do but end
        }
        ::_exit(0);
    }

    Fd to_janitor_;
    Fd janitor_done_;
};

}  // namespace

ScratchDirectory::ScratchDirectory(const std::string& parent) : path_(parent + "/substring-demo-test-XXXXXX")
{
    Janitor& janitor = Janitor::of_this_process();
    if (::mkdtemp(path_.data()) == nullptr) {
        fail("mkdtemp in " + parent);
    }
    janitor.made(path_);
}

ScratchDirectory::~ScratchDirectory()
{
    for (const std::string& file : files_) {
        ::unlink(file.c_str());
    }
    if (::rmdir(path_.c_str()) == 0) {
        Janitor::of_this_process().removed(path_);
    }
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

}  // namespace test
