// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// What the POSIX helper's files share: a descriptor that closes itself, and
// the failure of a system call as an exception that names it.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace test {

[[noreturn]] inline void fail(const std::string& what, int error = errno)
{
    throw std::system_error(error, std::generic_category(), what);
}

// fcntl for the commands that take an int or nothing.
inline int control(int fd, int command, int argument = 0) noexcept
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
// tests with a standard descriptor closed, and a child's 0 to 2 are set up
// from such descriptors.
inline Fd own(int fd, const std::string& call)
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

// Writes all of data to fd; what names fd in the exception a failure throws.
inline void write_all(int fd, std::string_view data, const std::string& what)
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

}  // namespace test
