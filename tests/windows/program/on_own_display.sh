#!/usr/bin/env bash
# Runs a command under Wine on an X display of its own (Xvfb, 96 DPI, no
# window manager), stopped by its process id when the command ends.
set -uo pipefail
xvfb_ready="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$xvfb_ready" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$xvfb_ready"' EXIT
for _ in $(seq 1 100); do
    [ -s "$xvfb_ready" ] && break
    sleep 0.1
done
[ -s "$xvfb_ready" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$xvfb_ready")"
"$@"
