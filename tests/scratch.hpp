// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// The files that the suite makes for its cases, made where no one else can
// reach them: the suite runs as root on shared machines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace test {

// Where the suite makes the files that a case's output goes to: a directory
// opened once, and used only through that descriptor, so no one can swap
// it for another afterwards.
struct ScratchLocation {
    int fd = -1;       // the directory, open; its owner closes it
    std::string path;  // the path it was opened by, for messages
    std::string note;  // which directories were passed over and why, if any were
};

// Opens tmpdir (TMPDIR's value, or null) where it is a directory that this
// user or root owns and no other user can write in (unless the sticky bit
// keeps them from what is not theirs, as in /tmp), that this process can
// write in, and whose path follows no symbolic link but this user's or
// root's; else /tmp on the same terms; else a directory of the suite's own
// beside its binary, made where it is missing (mode 0700). Throws
// std::runtime_error when none will do.
ScratchLocation choose_scratch_location(const char* tmpdir);

// This process's scratch location, chosen from TMPDIR on first use and kept
// open; where it is not TMPDIR, it says why on standard error.
const ScratchLocation& process_scratch_location();

// Creates the file name in the directory open as directory, never one that
// is there already nor through a symbolic link, readable and writable by
// this user alone whatever the umask, and unlinks it at once; returns its descriptor (close-on-exec),
// which the caller closes. Throws std::system_error naming the step that
// failed.
int create_unnamed_file(int directory, const std::string& name);

// A file with no name, made as create_unnamed_file makes one, under a random
// name, in the directory open as directory (where is its path, for messages).
int make_unnamed_file(int directory, const std::string& where);

// The directory that holds the suite's binary: the build tree, which its
// owner alone writes in.
std::string suite_directory();

// A directory of the suite's own, made by mkdtemp (mode 0700) inside
// parent, and removed with the files made in it when it goes out of scope;
// should this process end first, by a signal say, a janitor process of its
// own removes it. Every step is checked, and throws std::system_error naming
// it.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& parent = suite_directory());
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory(ScratchDirectory&&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(ScratchDirectory&&) = delete;
    ~ScratchDirectory();

    [[nodiscard]] const std::string& path() const { return path_; }

    // Creates the new file name in the directory (never one that is there
    // already, nor through a symbolic link), writes text into it and gives
    // it mode through its descriptor; returns its path.
    std::string add_file(const std::string& name, std::string_view text, mode_t mode);

private:
    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace test
