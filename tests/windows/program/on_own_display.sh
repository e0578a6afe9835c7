#!/usr/bin/env bash
# Runs a command under Wine on an X display of its own (see
# tests/tools/x_display/on_own_x_display.sh).
#
# Wine's desktop (its explorer process) takes the display of the first
# program its wine server runs, so windows need a server started on this
# display: with PEAKWELL_DESKTOP_PREFIX the command runs in that prefix
# (made on first use) with a server of its own, stopped afterwards.
set -uo pipefail
if [ -z "${PEAKWELL_ON_OWN_DISPLAY:-}" ]; then
    PEAKWELL_ON_OWN_DISPLAY=1 exec bash "$(dirname "$0")/../../tools/x_display/on_own_x_display.sh" \
        bash "$0" "$@"
fi
if [ -n "${PEAKWELL_DESKTOP_PREFIX:-}" ]; then
    export WINEPREFIX="$PEAKWELL_DESKTOP_PREFIX"
    trap 'wineserver -k >/dev/null 2>&1' EXIT
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 </dev/null
fi
"$@"
