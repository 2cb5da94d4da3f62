# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# What the gates share; sourced by .ci/gate, which sets $gate to the gate's
# word before it runs the gate.

expected=$'plane\nplane landed on time.\n'

fail() {
    echo "gate $gate: $*" >&2
    exit 1
}

# scratch: a directory of the gate's own, removed when the gate ends, which
# also holds every temporary file of the tools the gate runs.
scratch() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export TMPDIR=$work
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

# config_value TREE VARIABLE: a value that configure wrote down for the
# release in the build tree TREE.
config_value() {
    sed -n "s/^set($2 \"\\(.*\\)\")\$/\\1/p" "$1/ArtefactsConfig.cmake"
}

# checksum_file TREE: the release's checksum file in the directory TREE: in
# a build tree, this version's only, whatever an earlier build left there.
checksum_file() {
    local version='*' files
    [[ -f $1/ArtefactsConfig.cmake ]] && version=$(config_value "$1" VERSION)
    files=("$1"/substring-demo_${version}_*.sha256)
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
