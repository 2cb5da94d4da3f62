#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# wine-run.sh WINE PREFIX PROGRAM [ARG...]: runs a Windows program under
# Wine's loader WINE, with the Wine prefix PREFIX, and ends with the
# program's status. Its standard output is passed on when it has ended. This
# is the build's emulator (cmake/toolchains/MinGW.cmake).
#
# wine-run.sh --env PREFIX COMMAND [ARG...]: runs COMMAND, Wine's loader or
# another of Wine's own tools (wineserver), in the same environment, as it
# is: its standard descriptors and its status are its own, and nothing is
# checked. What needs Wine's view of a descriptor that is not a pipe (such
# as /dev/full), or starts or stops the prefix's server, runs Wine this way.
#
# Either way this script alone says how Wine is run here: the prefix PREFIX
# (made on first use, and never the user's home), Wine's own messages off,
# no display, and TMPDIR unset.
#
# Wine that cannot run a program does not always say so: a program that
# needs a DLL that is not there ends with status 53 and no output, and a
# program of an architecture that this Wine cannot run (i686 under wine64
# alone) ends with status 0 and no output. Every program this build runs
# prints something, so either is taken for Wine's failure and named as such.
set -uo pipefail
usage() {
    echo "usage: wine-run.sh WINE PREFIX PROGRAM [ARG...] | wine-run.sh --env PREFIX COMMAND [ARG...]" >&2
    exit 2
}

# in_wine_environment PREFIX COMMAND [ARG...]: runs COMMAND with the
# prefix PREFIX. No display driver, which these programs have no use for and
# which would say on standard error that there is no display, and no .NET or
# HTML engine, which a new prefix would look for. TMPDIR is unset for Wine
# alone: Debian 13's Wine aborts ("free(): invalid pointer") wherever it is
# set.
in_wine_environment() {
    local prefix=$1
    shift
    mkdir -p "$prefix" || return 1
    env -u TMPDIR WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winewayland.drv,winex11.drv=d" "$@"
}

if [[ ${1:-} == --env ]]; then
    (($# >= 3)) || usage
    shift
    in_wine_environment "$@"
    exit
fi

(($# >= 3)) || usage
wine=$1 prefix=$2
shift 2
output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT
in_wine_environment "$prefix" "$wine" "$@" >"$output"
status=$?
cat "$output"
if ((status == 53)); then
    echo "wine-run.sh: Wine could not start $1 (status 53: a DLL that it needs is missing, from its folder or from the Wine prefix $prefix; a prefix made incompletely, as on a full disk, lacks some of Windows' own, and is made again once removed)" >&2
    exit 1
fi
if ((status == 0)) && [[ ! -s $output ]]; then
    echo "wine-run.sh: $1 printed nothing under Wine ($wine) and exited 0, as a program that this Wine cannot run does (an i686 one under wine64 alone)" >&2
    exit 1
fi
exit "$status"
