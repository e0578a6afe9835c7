#!/usr/bin/env bash
# Runs one GoogleTest program of the Windows build under Wine, and passes it
# only when it exits with 0 after GoogleTest's closing summary. A program can
# end early with 0: Windows ends a process whose console event no handler
# takes, and Wine reports that as success.
#
#   run_test_program.bash PROGRAM.exe [ARGUMENT]...
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
if ! grep -q '^\[  PASSED  \]' "$log"; then
    echo "run_test_program: $(basename "$1") ended before GoogleTest's summary" >&2
    exit 1
fi
