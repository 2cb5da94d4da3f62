// SPDX-FileCopyrightText: 2026 The substring-demo developers
// SPDX-License-Identifier: MIT
//
// Checks that the built program is linked the way its build says: static or
// not, position-independent, with full RELRO and a non-executable stack; and
// that the compiler fortifies at the level the build recorded.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <elf.h>
#include <link.h>

namespace {

// What the program's ELF headers say about how it was linked.
struct Linkage {
    bool position_independent = false;
    bool has_interpreter = false;
    bool has_relro = false;
    bool binds_now = false;
    bool executable_stack = true;  // what the kernel assumes without PT_GNU_STACK
};

template <typename T>
std::optional<T> read_at(const std::vector<char>& image, std::size_t offset)
{
    if (offset > image.size() || image.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    T value{};
    std::memcpy(&value, &image.at(offset), sizeof(T));
    return value;
}

std::optional<Linkage> read_linkage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto header = read_at<ElfW(Ehdr)>(image, 0);
    if (!header || header->e_ident[EI_MAG0] != ELFMAG0 || header->e_ident[EI_MAG1] != ELFMAG1 ||
        header->e_ident[EI_MAG2] != ELFMAG2 || header->e_ident[EI_MAG3] != ELFMAG3) {
        return std::nullopt;
    }

    Linkage linkage;
    linkage.position_independent = header->e_type == ET_DYN;
    for (std::size_t i = 0; i < header->e_phnum; ++i) {
        const auto segment = read_at<ElfW(Phdr)>(image, header->e_phoff + (i * sizeof(ElfW(Phdr))));
        if (!segment) {
            return std::nullopt;
        }
        switch (segment->p_type) {
        case PT_INTERP:
            linkage.has_interpreter = true;
            break;
        case PT_GNU_RELRO:
            linkage.has_relro = true;
            break;
        case PT_GNU_STACK:
            linkage.executable_stack = (segment->p_flags & PF_X) != 0;
            break;
        case PT_DYNAMIC:
            for (std::size_t at = segment->p_offset; at < segment->p_offset + segment->p_filesz;
                 at += sizeof(ElfW(Dyn))) {
                const auto entry = read_at<ElfW(Dyn)>(image, at);
                if (!entry || entry->d_tag == DT_NULL) {
                    break;
                }
                // d_un is a union by ELF's own definition; both tags hold d_val.
                const auto value = entry->d_un.d_val;  // NOLINT(cppcoreguidelines-pro-type-union-access)
                if ((entry->d_tag == DT_FLAGS && (value & DF_BIND_NOW) != 0) ||
                    (entry->d_tag == DT_FLAGS_1 && (value & DF_1_NOW) != 0)) {
                    linkage.binds_now = true;
                }
            }
            break;
        default:
            break;
        }
    }
    return linkage;
}

TEST(Binary, IsLinkedAsTheBuildChose)
{
    const std::optional<Linkage> linkage = read_linkage(SUBSTRING_DEMO_PROGRAM);
    if (!linkage) {
        FAIL() << SUBSTRING_DEMO_PROGRAM << " is not a readable ELF file";
    }

    // A static program has no program interpreter: nothing is loaded or
    // bound before it starts.
    EXPECT_EQ(linkage->has_interpreter, !SUBSTRING_DEMO_LINKED_STATIC);
    if (SUBSTRING_DEMO_PIE) {
        EXPECT_TRUE(linkage->position_independent);
    }
    if (SUBSTRING_DEMO_FULL_RELRO) {
        EXPECT_TRUE(linkage->has_relro);
        EXPECT_TRUE(linkage->binds_now);
    }
    if (SUBSTRING_DEMO_NOEXECSTACK) {
        EXPECT_FALSE(linkage->executable_stack);
    }
}

// Fortification leaves no mark in the headers of a program that calls no
// fortified function, so the level is checked where it takes effect: in the
// compiler, which compiles this suite with the program's hardening and the
// same flags. The level is the one configure found reaching the compiler,
// whether the build chose it or the flags set it, in every build type.
TEST(Build, FortifiesAtTheLevelItRecorded)
{
#if !defined(__OPTIMIZE__)
    GTEST_SKIP() << "this build does not optimise (-O0: a Debug build, as the sanitize and memcheck presets make, or "
                    "flags such as DEB_BUILD_OPTIONS=noopt give), and fortification does nothing without "
                    "optimisation, so none was added";
#elif !defined(__USE_FORTIFY_LEVEL)
    GTEST_SKIP() << "the C library has no fortified calls";
#else
    EXPECT_EQ(__USE_FORTIFY_LEVEL, SUBSTRING_DEMO_FORTIFY_LEVEL);
    EXPECT_GT(__USE_FORTIFY_LEVEL, 0) << "an optimised build is fortified";
#endif
}

}  // namespace
