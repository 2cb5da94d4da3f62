// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT

#include "spawn_windows.hpp"

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace test {
namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

// A handle that is closed when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() { reset(); }

    [[nodiscard]] HANDLE get() const { return handle_; }
    void reset()
    {
        if (handle_ != nullptr) {
            ::CloseHandle(handle_);
            handle_ = nullptr;
        }
    }

private:
    HANDLE handle_ = nullptr;
};

// Large enough for all that any case writes or gives as input, so that
// neither side ever waits on the other.
constexpr DWORD pipe_size = 1U << 20U;

struct Pipe {
    Handle read;
    Handle write;
};

Pipe make_pipe()
{
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (::CreatePipe(&read, &write, nullptr, pipe_size) == 0) {
        fail("CreatePipe");
    }
    return {Handle(read), Handle(write)};
}

void inherit(const Handle& handle)
{
    if (::SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == 0) {
        fail("SetHandleInformation");
    }
}

// Everything that can still be read from handle: to the end of a pipe whose
// writers have all gone, or of a file from where it stands.
std::string read_all(const Handle& handle)
{
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        DWORD got = 0;
        if (::ReadFile(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) == 0) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) {
                return text;
            }
            fail("ReadFile");
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer.data(), got);
    }
}

// A new file in the temporary directory, made under a name that no one had,
// open for reading and writing, and deleted when its last handle closes.
Handle temporary_file()
{
    std::array<char, MAX_PATH + 1> directory{};
    const DWORD length = ::GetTempPathA(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0 || length > directory.size()) {
        fail("GetTempPathA");
    }
    std::array<char, MAX_PATH + 1> name{};
    if (::GetTempFileNameA(directory.data(), "sdt", 0, name.data()) == 0) {
        fail("GetTempFileNameA");
    }
    Handle file(::CreateFileA(name.data(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.get() == nullptr) {
        const DWORD error = ::GetLastError();
        ::DeleteFileA(name.data());
        ::SetLastError(error);
        fail(std::string("CreateFileA ") + name.data());
    }
    return file;
}

Handle open_existing(const std::string& path, DWORD access, DWORD share)
{
    return Handle(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The path by which a handle was opened, for opening it again.
std::string path_of(const Handle& handle)
{
    std::array<char, MAX_PATH + 1> path{};
    const DWORD length =
        ::GetFinalPathNameByHandleA(handle.get(), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0 || length > path.size()) {
        fail("GetFinalPathNameByHandleA");
    }
    return {path.data(), length};
}

// A pipe in message mode, to which each write is a message of its own, read
// as one: its server end, which this process reads, and its client end.
// The name is this process's and the pipe's count; a pipe of that name made
// first by anyone else makes this fail rather than share it.
Pipe make_message_pipe()
{
    static unsigned int made = 0;
    const std::string name =
        R"(\\.\pipe\substring-demo-tests-)" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++made);
    Handle server(::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     1, 0, pipe_size, 0, nullptr));
    if (server.get() == nullptr) {
        fail("CreateNamedPipeA " + name);
    }
    Handle client(
        ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (client.get() == nullptr) {
        fail("CreateFileA " + name);
    }
    return {std::move(server), std::move(client)};
}

// Each message still in a message pipe whose writers have all gone.
std::vector<std::string> read_messages(const Handle& handle)
{
    std::vector<std::string> messages;
    std::string buffer(pipe_size, '\0');
    for (;;) {
        DWORD got = 0;
        if (::ReadFile(handle.get(), buffer.data(), pipe_size, &got, nullptr) == 0) {
            if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_PIPE_NOT_CONNECTED) {
                return messages;
            }
            fail("ReadFile from a message pipe");
        }
        messages.emplace_back(buffer.data(), got);
    }
}

// One of the child's output handles, as its sink makes it: child is what the
// child gets (none: no handle), kept what this process reads afterwards.
struct Output {
    Handle child;
    Handle kept;
    bool file = false;
    bool messages = false;
};

Output make_output(Sink sink)
{
    Output output;
    switch (sink) {
    case Sink::capture: {
        Pipe pipe = make_pipe();
        output.child = std::move(pipe.write);
        output.kept = std::move(pipe.read);
        break;
    }
    case Sink::messages: {
        Pipe pipe = make_message_pipe();
        output.child = std::move(pipe.write);
        output.kept = std::move(pipe.read);
        output.messages = true;
        break;
    }
    case Sink::file:
        output.kept = temporary_file();
        {
            HANDLE copy = nullptr;
            if (::DuplicateHandle(::GetCurrentProcess(), output.kept.get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS) == 0) {
                fail("DuplicateHandle");
            }
            output.child = Handle(copy);
        }
        output.file = true;
        break;
    case Sink::nul:
        output.child = open_existing("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (output.child.get() == nullptr) {
            fail("CreateFileA NUL");
        }
        break;
    case Sink::none:
        break;
    case Sink::read_only:
        // The file itself is kept open (and deleted at the end) here; the
        // child gets a second handle to it, with read access alone.
        output.kept = temporary_file();
        output.child =
            open_existing(path_of(output.kept), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (output.child.get() == nullptr) {
            fail("CreateFileA for reading");
        }
        output.file = true;
        break;
    case Sink::broken_pipe: {
        Pipe pipe = make_pipe();
        output.child = std::move(pipe.write);
        break;
    }
    case Sink::full_device:
        output.child = open_existing(R"(Z:\dev\full)", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (output.child.get() == nullptr) {
            throw UnavailableSink(R"(no full device here: Z:\dev\full is Wine's view of the Linux /dev/full)");
        }
        break;
    }
    if (output.child.get() != nullptr) {
        inherit(output.child);
    }
    return output;
}

std::string collect(Output& output)
{
    if (output.kept.get() == nullptr) {
        return "";
    }
    if (output.file) {
        LARGE_INTEGER start{};
        if (::SetFilePointerEx(output.kept.get(), start, nullptr, FILE_BEGIN) == 0) {
            fail("SetFilePointerEx");
        }
    }
    return read_all(output.kept);
}

std::string quoted(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string text = "\"";
    for (auto at = argument.begin();; ++at) {
        std::size_t backslashes = 0;
        for (; at != argument.end() && *at == '\\'; ++at) {
            ++backslashes;
        }
        if (at == argument.end()) {
            // Doubled, so that the closing quote is not taken as data.
            text.append(backslashes * 2, '\\');
            break;
        }
        if (*at == '"') {
            text.append(backslashes * 2 + 1, '\\');
        } else {
            text.append(backslashes, '\\');
        }
        text.push_back(*at);
    }
    text.push_back('"');
    return text;
}

}  // namespace

std::string command_line(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& argument : argv) {
        if (!line.empty()) {
            line.push_back(' ');
        }
        line += quoted(argument);
    }
    return line;
}

std::string own_directory()
{
    std::array<char, MAX_PATH + 1> path{};
    const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) {
        fail("GetModuleFileNameA");
    }
    std::string directory(path.data(), length);
    return directory.substr(0, directory.find_last_of("\\/") + 1);
}

Outcome run(const Spawn& spawn)
{
    Handle input_kept;
    Handle input_child;
    if (!spawn.input_none) {
        Pipe pipe = make_pipe();
        DWORD written = 0;
        if (!spawn.input.empty() && (::WriteFile(pipe.write.get(), spawn.input.data(),
                                                 static_cast<DWORD>(spawn.input.size()), &written, nullptr) == 0 ||
                                     written != spawn.input.size())) {
            fail("WriteFile to the child's input");
        }
        pipe.write.reset();
        // The child gets a copy of the read end; this process keeps the
        // other, to read what the child left.
        HANDLE copy = nullptr;
        if (::DuplicateHandle(::GetCurrentProcess(), pipe.read.get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS) == 0) {
            fail("DuplicateHandle");
        }
        input_child = Handle(copy);
        inherit(input_child);
        input_kept = std::move(pipe.read);
    }
    Output out = make_output(spawn.out);
    Output err = make_output(spawn.err);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_child.get();
    startup.hStdOutput = out.child.get();
    startup.hStdError = err.child.get();
    std::string line = command_line(spawn.argv);
    PROCESS_INFORMATION process{};
    // Only the handles made inheritable above are inherited: every other
    // handle of this suite is made without inheritance.
    if (::CreateProcessA(spawn.argv.at(0).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &process) == 0) {
        fail("CreateProcessA " + spawn.argv.at(0));
    }
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);
    // This process's copies of the child's ends, so that a pipe ends when the
    // child has gone.
    input_child.reset();
    out.child.reset();
    err.child.reset();

    const DWORD waited = ::WaitForSingleObject(process_handle.get(), static_cast<DWORD>(spawn.time_limit.count()));
    if (waited == WAIT_TIMEOUT) {
        ::TerminateProcess(process_handle.get(), 1);
        ::WaitForSingleObject(process_handle.get(), INFINITE);
        throw std::runtime_error(spawn.argv.at(0) + " was still running after " +
                                 std::to_string(spawn.time_limit.count()) + " ms, and was ended");
    }
    if (waited != WAIT_OBJECT_0) {
        fail("WaitForSingleObject");
    }
    Outcome outcome;
    DWORD code = 0;
    if (::GetExitCodeProcess(process_handle.get(), &code) == 0) {
        fail("GetExitCodeProcess");
    }
    outcome.exit_code = code;
    if (out.messages) {
        outcome.out_writes = read_messages(out.kept);
        for (const std::string& message : outcome.out_writes) {
            outcome.out += message;
        }
    } else {
        outcome.out = collect(out);
    }
    outcome.err = collect(err);
    if (input_kept.get() != nullptr) {
        outcome.unread = read_all(input_kept);
    }
    return outcome;
}

}  // namespace test
