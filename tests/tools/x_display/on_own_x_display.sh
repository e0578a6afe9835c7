#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb, 1280 × 800, 24 bits,
# 96 DPI, no window manager, a white root: what shows through a window's
# transparent pixels is told from the window's own dark ones), stopped by
# its process id when the command ends; the command's status is the
# script's.
set -uo pipefail
xvfb_ready="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -wr -nolisten tcp 3>"$xvfb_ready" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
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
"$@"
