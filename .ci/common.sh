# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# What .ci/gate, .ci/run and the gates share. A gate runs with gate_dir
# set to its own directory (.ci/gate says how), which is also TMPDIR, holds
# its log and is removed when the gate ends; a gate's scratch files go there
# (work=$(mktemp -d)). Outside a gate it is empty, and say, fail and
# gate_log are not for use.
gate_dir=${gate_dir:-}

# What the program is to do, for every gate (the suite states it for
# itself, in tests/expected.hpp): write these two lines and exit with
# status 0; and where standard output is a full device, exit with status 1
# and this one line on standard error.
expected=$'plane\nplane landed on time.\n'
# shellcheck disable=SC2034 # read by the gates
expected_full_device='substring-demo: write error: No space left on device'

# The LLVM version of the checking tools (clang-format-$llvm,
# clang-tidy-$llvm) and of the clang builds' clang++ and libc++, on every
# machine: the scripts' one place for it; the builds' is the hidden llvm
# preset of CMakePresets.json, which names the same version, and the tidy
# gate checks that they agree. Each clang-format release lays some code out
# differently (14 wants `struct stat status {};`, 19 `struct stat
# status{};`), and each clang-tidy release brings checks of its own, so no
# one layout and no one set of findings holds for two versions. 19 (19.1.7)
# is the version that Debian 12 and Debian 13 both carry in their main
# archives, so both format and check alike; the clang builds use it too, so
# that clang-tidy reads the compile commands and headers of its own
# version. Moving to another is a change of this line and of that preset,
# and the re-formatting and findings it brings.
# shellcheck disable=SC2034 # read by the gates and .ci/need
llvm=19

# say LINE...: a line of the gate's own, shown where the gate was run; all
# else that a gate and its tools write goes to its log.
say() {
    echo "$*" >&3
}

# fail REASON: ends the gate; its last line says REASON (the first line of
# it, the rest in the log).
fail() {
    echo "$*" >&2
    [[ -s $gate_dir/reason ]] || head -n 1 <<<"$*" >"$gate_dir/reason"
    exit 1
}

# gate_log: the gate's log, which holds all that it and its tools wrote.
gate_log() {
    echo "$gate_dir/log"
}

# gate_error COMMAND STATUS FILE LINE: what the ERR trap records of a
# command that failed and so ends the gate; the last one recorded is the
# outermost, the command of the gate itself.
gate_error() {
    echo "\`$1\` exited with status $2 ($3, line $4)" >>"$gate_dir/errors"
}

# gate_words: every gate's word, one a line, in the order .ci/run starts them:
# by the number of the gate's "# run order: N" line, those without one
# last, and by word where the numbers are the same. It fails on a script
# that does not start as a gate must: the two SPDX lines, "#", and its usage
# line "# WORD: what it checks".
gate_words() {
    # The tags are spelt in two parts, so that reuse does not read them as
    # this file's own.
    local script word order spdx=SPDX
    for script in .ci/gates/*; do
        word=${script##*/}
        mapfile -t head < <(head -n 4 "$script")
        if [[ ! $word =~ ^[a-z][a-z0-9-]*$ || ${head[0]:-} != "# $spdx-FileCopyrightText: "* ||
            ${head[1]:-} != "# $spdx-License-Identifier: "* || ${head[2]:-} != "#" ||
            ${head[3]:-} != "# $word: "?* ]]; then
            echo "$script does not start as a gate does: the two SPDX lines, \"#\", then \"# $word: what it checks\"" >&2
            return 1
        fi
        order=$(sed -n 's/^# run order: \([0-9]\{1,\}\)$/\1/p' "$script")
        echo "${order:-1000} $word"
    done | sort -k1,1n -k2,2 | cut -d' ' -f2
}

# usage_line WORD: what the gate WORD checks, from its usage line.
usage_line() {
    sed -n "4s/^# $1: //p" ".ci/gates/$1"
}

# os_release NAME: the value of NAME in this system's /etc/os-release
# (VERSION_ID, Debian's major version; VERSION_CODENAME, its suite), empty
# where it names none.
os_release() {
    (. /etc/os-release && printf '%s\n' "${!1:-}")
}

# ports: the rows of cmake/ports.txt, one a line: architecture, triplet,
# processor, emulator (- for none), releases and notes.
ports() {
    grep -v -e '^#' -e '^[[:space:]]*$' cmake/ports.txt
}

# release_ports: the rows of ports whose releases column names this Debian
# release (VERSION_ID: 12 or 13), its own architectures.
release_ports() {
    local release row releases
    release=$(os_release VERSION_ID)
    while read -r row; do
        read -r _ _ _ _ releases _ <<<"$row"
        [[ ,$releases, != *,"$release",* ]] || echo "$row"
    done < <(ports)
}

# once TREE COMMAND...: COMMAND, which makes the build tree TREE, run once
# in this run of CI. Gates that run side by side (.ci/run) and need the same
# tree get it made once: the first to ask makes it, holding TREE.lock, while
# the others wait for it; then all of them only read it. The run is named by
# SUBSTRING_DEMO_CI_RUN, which .ci/run sets for all its gates and .ci/gate
# for a gate it runs alone, and TREE.made records the run that made TREE,
# so a tree of an earlier run is made again. Where COMMAND fails, the gate
# fails, and the next gate to ask tries again, so that its log shows the
# failure too.
once() {
    local tree=$1 lock status=0
    shift
    mkdir -p "$(dirname "$tree")"
    exec {lock}>>"$tree.lock"
    flock "$lock"
    if [[ $(cat "$tree.made" 2>/dev/null) != "$SUBSTRING_DEMO_CI_RUN" ]]; then
        rm -f "$tree.made"
        "$@" || status=$?
        ((status != 0)) || echo "$SUBSTRING_DEMO_CI_RUN" >"$tree.made"
    fi
    exec {lock}>&-
    return "$status"
}

# make_release: build/release holds the release, made by its workflow from
# a fresh configure (cmake --workflow --preset package), once in this run,
# with what it needs installed.
make_release() {
    .ci/need @release
    once build/release cmake --workflow --preset package --fresh ||
        fail "the release's workflow failed (cmake --workflow --preset package; its output is in the log)"
}

# configure PRESET: build/PRESET configured afresh, once in this run.
configure() {
    once "build/$1" cmake --preset "$1" --fresh || fail "configure of the $1 preset failed (its output is in the log)"
}

# suite PRESET: the steps of the preset's workflow, from a fresh configure
# (made once in this run), then its suite again as dh, make and IDEs run it
# (the build tool's `test` target), with the environment the preset gives
# its builds and tests.
suite() {
    configure "$1"
    cmake --build --preset "$1"
    ctest --preset "$1"
    say "$(grep -E '^[0-9]+% tests passed' "$(gate_log)" | tail -n 1) (ctest --preset $1)"
    cmake --build --preset "$1" --target test
    say "$(grep -E '^[0-9]+% tests passed' "$(gate_log)" | tail -n 1) (cmake --build --preset $1 --target test)"
}

# static_pie_allowance DEB: for lintian, the option that suppresses the
# one tag that a static package always has, as BUILDING.md ("The release")
# explains; nothing for a package that depends on shared libraries.
static_pie_allowance() {
    if [[ -z $(dpkg-deb -f "$1" Depends) ]]; then
        echo --suppress-tags=shared-library-lacks-prerequisites
    fi
}

# check_deb_files DEB COPYRIGHT: the package DEB holds the program, its
# manual page, its copyright file and its changelog, where Debian puts them,
# and its copyright file is COPYRIGHT (its source package's debian/copyright,
# which archive reviewers read), byte for byte.
check_deb_files() {
    local contents path
    contents=$(dpkg-deb -c "$1")
    for path in ./usr/bin/substring-demo ./usr/share/man/man1/substring-demo.1.gz \
        ./usr/share/doc/substring-demo/copyright ./usr/share/doc/substring-demo/changelog.gz; do
        grep -q " $path\$" <<<"$contents" || fail "$1 lacks $path"
    done
    dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/substring-demo/copyright | cmp -s - "$2" ||
        fail "$1: its copyright file is not its source package's debian/copyright, $2"
}

# linked_as PROGRAM: how file(1) finds the ELF program linked: statically
# or dynamically.
linked_as() {
    local kind
    kind=$(file -b "$1")
    case $kind in
    *static-pie\ linked* | *statically\ linked*) echo statically ;;
    *dynamically\ linked*) echo dynamically ;;
    *) fail "$1: file(1) says of it: $kind" ;;
    esac
}

# check_program PATH [RUNNER...]: the program at PATH, run by RUNNER where
# one is given (an emulator), prints exactly the two lines and exits 0. The
# status is appended to the output, so that a trailing newline is not lost
# to the command substitution.
check_program() {
    local program=$1 output
    shift
    output=$("$@" "$program"; echo ":$?")
    [[ $output == "$expected:0" ]] || fail "$program printed, then exited with, $(printf %q "$output")"
}

# record_file TREE: the record of what configure decided in the build tree
# TREE (cmake/Record.cmake lists its keys).
record_file() {
    echo "$1/substring-demo-record.cmake"
}

# config_value TREE KEY: what configure recorded under KEY in the build tree
# TREE (a list's items separated by ";"); a key that it does not record
# fails.
config_value() {
    cmake -DRECORD="$(record_file "$1")" -DKEY="$2" -P cmake/scripts/record.cmake
}

# cache_value TREE VARIABLE: a value in the build tree's CMake cache.
cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# checksum_file TREE: the release's checksum file in the directory TREE: in
# a build tree, this version's only, whatever an earlier build left there.
checksum_file() {
    local version='*' files
    [[ -f $(record_file "$1") ]] && version=$(config_value "$1" VERSION)
    mapfile -t files < <(compgen -G "$1/substring-demo_${version}-[0-9]*_*.sha256")
    [[ ${#files[@]} -eq 1 && -f ${files[0]} ]] || fail "no one checksum file for version $version in $1"
    echo "${files[0]}"
}

# artefacts TREE: every artefact of the release in the directory TREE, one
# a line: the program, each file the checksum file names, and that file.
artefacts() {
    local sums
    sums=$(checksum_file "$1") || exit 1
    echo "$1/substring-demo"
    sed "s|^[0-9a-f]*  |$1/|" "$sums"
    echo "$sums"
}

# explain A B: what differs between two builds of one artefact, member by
# member.
explain() {
    echo "== $1 and $2 differ" >&2
    diffoscope --exclude-directory-metadata=no "$1" "$2" >&2 || true
}
