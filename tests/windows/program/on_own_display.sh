#!/usr/bin/env bash
# Runs a command under Wine on an X display of its own (Xvfb, 96 DPI, no
# window manager, a white root: what shows through a window's transparent
# pixels is told from the window's own dark ones), stopped by its process id
# when the command ends.
#
# Wine's desktop (its explorer process) takes the display of the first
# program its wine server runs, so windows need a server started on this
# display: with PEAKWELL_DESKTOP_PREFIX the command runs in that prefix
# (made on first use) with a server of its own, stopped afterwards.
set -uo pipefail
xvfb_ready="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -wr -nolisten tcp 3>"$xvfb_ready" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${PEAKWELL_DESKTOP_PREFIX:-}" ] && wineserver -k >/dev/null 2>&1
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -f "$xvfb_ready"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [ -s "$xvfb_ready" ] && break
    sleep 0.1
done
[ -s "$xvfb_ready" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$xvfb_ready")"
if [ -n "${PEAKWELL_DESKTOP_PREFIX:-}" ]; then
    export WINEPREFIX="$PEAKWELL_DESKTOP_PREFIX"
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 </dev/null
fi
"$@"
