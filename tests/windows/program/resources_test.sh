#!/usr/bin/env bash
# peakwell.exe as Windows starts it: a GUI-subsystem program (no console
# window), its manifest (per-monitor DPI awareness v2, common controls 6) and
# the application icon in its resources.
set -uo pipefail
exe="${1:?peakwell.exe}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers="$(x86_64-w64-mingw32-objdump -p "$exe")"
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a GUI-subsystem program"
resources="$(wrestool -l "$exe")"
manifest="$(wrestool -x --raw --type=24 --name=1 "$exe" | tr -d '\r')"
grep -q '<dpiAwareness[^>]*>PerMonitorV2' <<<"$manifest" || fail "the manifest asks for no per-monitor v2 DPI awareness"
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" ||
    fail "the manifest names no common controls 6"
grep -q 'type=group_icon' <<<"$resources" || fail "no application icon"
# Sizes Windows picks from for the notification area, the title bars and Explorer.
icons=$(grep -c 'type=icon ' <<<"$resources")
[ "$icons" -ge 8 ] || fail "the icon has $icons sizes, not the 8 drawn"
[ "$failures" = 0 ] && echo "ok: $exe" || exit 1
