// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT

#include "processes.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace test {
namespace {

// A process as /proc shows it, with its number in each PID namespace from
// /proc's own down to its own (the NSpid line of its status file).
struct Entry {
    Process process;
    std::vector<pid_t> numbers;
};

std::vector<pid_t> namespace_numbers(const std::string& status)
{
    std::vector<pid_t> numbers;
    const std::string_view label = "\nNSpid:";
    const std::size_t start = status.find(label);
    if (start != std::string::npos) {
        const std::size_t values = start + label.size();
        std::istringstream fields(status.substr(values, status.find('\n', values) - values));
        for (pid_t number = 0; fields >> number;) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

// The process of a /proc entry, unless it has ended or is waiting to be
// reaped.
std::optional<Entry> running_entry(const std::string& pid)
{
    // The fields after the name, which is in parentheses and may hold
    // anything, so it ends at the last ')': state, then parent.
    const std::string stat = read_small_file("/proc/" + pid + "/stat");
    const std::size_t name_end = stat.rfind(')');
    const std::size_t name_start = stat.find('(');
    if (name_end == std::string::npos || name_start == std::string::npos || name_start > name_end) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(name_end + 1));
    char state = 0;
    Entry entry;
    Process& process = entry.process;
    if (!(fields >> state >> process.parent) || state == 'Z' || state == 'X') {
        return std::nullopt;
    }
    process.pid = std::stoi(pid);
    process.name = stat.substr(name_start + 1, name_end - name_start - 1);
    process.command = read_small_file("/proc/" + pid + "/cmdline");
    std::ranges::replace(process.command, '\0', ' ');
    while (process.command.ends_with(' ')) {
        process.command.pop_back();
    }
    if (process.command.empty()) {
        process.command = "(" + process.name + ")";
    }
    entry.numbers = namespace_numbers(read_small_file("/proc/" + pid + "/status"));
    return entry;
}

std::vector<Entry> running_entries()
{
    std::vector<Entry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            if (auto running = running_entry(name)) {
                entries.push_back(std::move(*running));
            }
        }
    }
    return entries;
}

// Whether an entry that descends from this process is number in this
// process's PID namespace, which is the level-th from /proc's (0 for
// /proc's own). Without NSpid (before Linux 4.1) all are one.
bool numbered_here(const Entry& entry, std::size_t level, pid_t number)
{
    return entry.numbers.empty() ? entry.process.pid == number
                                 : entry.numbers.size() > level && entry.numbers[level] == number;
}

}  // namespace

std::vector<Process> running_processes()
{
    std::vector<Process> processes;
    for (Entry& entry : running_entries()) {
        processes.push_back(std::move(entry.process));
    }
    return processes;
}

std::vector<Process> running_descendants(pid_t child, pid_t except)
{
    // This process, as /proc numbers it ("self" is resolved in /proc's
    // namespace), and how deep its own namespace is below that.
    std::error_code error;
    const std::string self_link = std::filesystem::read_symlink("/proc/self", error).string();
    const pid_t self = error ? 0 : std::stoi(self_link);
    const std::vector<pid_t> own_numbers = namespace_numbers(read_small_file("/proc/self/status"));
    const std::size_t level = own_numbers.empty() ? 0 : own_numbers.size() - 1;

    std::multimap<pid_t, const Entry*> children;
    const std::vector<Entry> entries = running_entries();
    std::vector<pid_t> parents;
    for (const Entry& entry : entries) {
        children.emplace(entry.process.parent, &entry);
        if (entry.process.parent == self && numbered_here(entry, level, child)) {
            parents.push_back(entry.process.pid);
        }
    }
    std::vector<Process> descendants;
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto found = first; found != last; ++found) {
            parents.push_back(found->second->process.pid);
            if (except == 0 || !numbered_here(*found->second, level, except)) {
                descendants.push_back(found->second->process);
            }
        }
    }
    std::ranges::sort(descendants, {}, &Process::pid);
    return descendants;
}

std::string read_small_file(const std::string& path)
{
    std::string text;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX's open
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    constexpr std::size_t chunk = 4096;
    std::array<char, chunk> buffer{};
    for (ssize_t got = 0; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string describe(const std::vector<Process>& processes)
{
    std::string text;
    for (const Process& process : processes) {
        text += (text.empty() ? "" : "; ") + std::to_string(process.pid) + " " + process.command;
    }
    return text;
}

}  // namespace test
