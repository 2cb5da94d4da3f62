#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The substring-demo developers
# SPDX-License-Identifier: MIT
#
# wine-run.sh WINE PREFIX PROGRAM [ARG...]: runs a Windows program under
# Wine's loader WINE, with the Wine prefix PREFIX (made on first use, and
# never the user's home), Wine's own messages off and no display, and ends
# with the program's status. Its standard output is passed on when it has ended.
#
# Wine that cannot run a program does not always say so: a program that
# needs a DLL that is not there ends with status 53 and no output, and a
# program of an architecture that this Wine cannot run (i686 under wine64
# alone) ends with status 0 and no output. Every program this build runs
# prints something, so either is taken for Wine's failure and named as such.
set -uo pipefail
(($# >= 3)) || { echo "usage: wine-run.sh WINE PREFIX PROGRAM [ARG...]" >&2; exit 2; }
wine=$1 prefix=$2
shift 2
mkdir -p "$prefix" || exit 1
output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT
# No display driver, which these programs have no use for and which would
# say on standard error that there is no display, and no .NET or HTML
# engine, which a new prefix would look for. TMPDIR is unset for Wine alone:
# Debian 13's Wine aborts ("free(): invalid pointer") wherever it is set.
env -u TMPDIR WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winewayland.drv,winex11.drv=d" \
    "$wine" "$@" >"$output"
status=$?
cat "$output"
if ((status == 53)); then
    echo "wine-run.sh: Wine could not start $1 (status 53: a DLL that it needs is missing)" >&2
    exit 1
fi
if ((status == 0)) && [[ ! -s $output ]]; then
    echo "wine-run.sh: $1 printed nothing under Wine ($wine) and exited 0, as a program that this Wine cannot run does (an i686 one under wine64 alone)" >&2
    exit 1
fi
exit "$status"
