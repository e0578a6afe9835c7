#!/usr/bin/env bash
# Peakwell as a meter server on a computer without a display and without
# avahi-daemon, in a private network namespace: sharing is switched on from
# the command line; the page is served by address with the mixer's levels
# even though its usual port is taken (for that run only), and the program
# says once, in its log and through --print-url, that it is not advertised;
# a daemon started later advertises it without a restart. Started again with
# its port free, the page is back on its usual port; --share off from the
# command line stops the running program's sharing.
source "$PEAKWELL_SOURCE_DIR/tests/integration/dns_sd/lib_avahi_sandbox.sh"
sandbox_enter "$@"
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
bin=$PEAKWELL_BIN_DIR
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

start_mixer 'Headless Test'
write_settings
PAGE_PORT=29377
sed -i "s/^{/{\n  \"webViewerPort\": $PAGE_PORT,/" "$SETTINGS_FILE"

command_line() {  # arguments; output and standard error in $SANDBOX_DIR/command.{out,err}
    XDG_CONFIG_HOME="$SANDBOX_DIR/config" XDG_RUNTIME_DIR="$SANDBOX_DIR/runtime" \
        "$bin/peakwell" "$@" >"$SANDBOX_DIR/command.out" 2>"$SANDBOX_DIR/command.err"
}
# --print-url as answered by the running program (not from the settings).
print_url_of_program() {
    local _
    for _ in $(seq 100); do
        command_line --print-url && ! grep -q 'Peakwell is not running' "$SANDBOX_DIR/command.err" && return 0
        sleep 0.1
    done
    return 1
}
# The page's port in --print-url's numeric or .local address.
page_port() { sed -n 's|^http://[^/]*:\([0-9]*\)/$|\1|p' "$SANDBOX_DIR/command.out" | head -n 1; }
# Input 1's level in the page's newest frame.
input_level() {  # port [Host header]
    curl -sf --max-time 5 -H "Host: ${2:-127.0.0.1}" "http://127.0.0.1:$1/frame" | python3 -c '
import json, sys
frame = json.load(sys.stdin)
group = next(g for g in frame["groups"] if g["kind"] == 0)
print(next(c for c in group["channels"] if c["number"] == 1)["level"])'
}

command_line --share || fail "--share failed: $(cat "$SANDBOX_DIR/command.err")"
[ "$(cat "$SANDBOX_DIR/command.out")" = "Sharing: off" ] || fail "--share said: $(cat "$SANDBOX_DIR/command.out")"
command_line --share on || fail "--share on failed: $(cat "$SANDBOX_DIR/command.err")"
[ "$(cat "$SANDBOX_DIR/command.out")" = "Sharing: on" ] || fail "--share on said: $(cat "$SANDBOX_DIR/command.out")"
grep -q '"sharesMobileMeters": true' "$SETTINGS_FILE" || fail "not kept: $(cat "$SETTINGS_FILE")"

# Another program holds the page's usual port for this start.
python3 -c "import socket, time
s = socket.socket(socket.AF_INET6); s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
s.bind(('::', $PAGE_PORT)); s.listen(); print('holding', flush=True); time.sleep(600)" >"$SANDBOX_DIR/holder.out" &
holder=$!
SANDBOX_PIDS+=("$holder")
wait_until grep -q holding "$SANDBOX_DIR/holder.out" || fail "could not hold port $PAGE_PORT"

launch_program
print_url_of_program ||
    fail "--print-url: $(cat "$SANDBOX_DIR/command.err" "$SANDBOX_DIR/command.out"); log: $(cat "$SANDBOX_DIR/peakwell.log")"
cat "$SANDBOX_DIR/command.err" "$SANDBOX_DIR/command.out"
fallback=$(page_port)
[ -n "$fallback" ] && [ "$fallback" != "$PAGE_PORT" ] || fail "the page is not on another port: $fallback"
for part in "sharing on " ":$fallback (the page is on another port this time: $PAGE_PORT is taken)" \
    "; not advertised: avahi-daemon is not running"; do
    grep -qF "$part" "$SANDBOX_DIR/command.err" || fail "--print-url does not say \"$part\""
done
level=$(input_level "$fallback") || fail "no frame by address"
[ "$level" = "-1" ] || [ "$level" = "-1.0" ] || fail "input 1 is at $level, not the mixer's -1 dBFS"
[ "$(input_level "$fallback" meters.example.org 2>/dev/null)" = "" ] || fail "answered a request for another host"

# Said once, however long the daemon stays away.
sleep 10
grep -c 'not advertised' "$SANDBOX_DIR/peakwell.log" | grep -qx 1 ||
    fail "the log does not say it once: $(cat "$SANDBOX_DIR/peakwell.log")"
grep -q 'Mobile meter hosting failed' "$SANDBOX_DIR/peakwell.log" && fail "retries logged: $(cat "$SANDBOX_DIR/peakwell.log")"

# A daemon appears: both services are advertised, without a restart.
start_avahi
SERVICE_TYPE=_http._tcp wait_for_service 'Peakwell' "$fallback" 30 >/dev/null || fail "the page was not advertised"
wait_for_service 'Peakwell' '' 30 >/dev/null || fail "the companions' stream was not advertised"
kill -0 "$PROGRAM_PID" || fail "the program ended"
wait_until sh -c "tail -n 1 '$SANDBOX_DIR/peakwell.log' | grep -q '^peakwell: sharing on .*:$fallback (the page'" ||
    fail "no line for being advertised: $(cat "$SANDBOX_DIR/peakwell.log")"
tail -n 1 "$SANDBOX_DIR/peakwell.log" | grep -q 'not advertised' && fail "still says not advertised"
grep -q "\"webViewerPort\": $PAGE_PORT" "$SETTINGS_FILE" || fail "the kept port changed: $(cat "$SETTINGS_FILE")"
stop_program

# The usual port is free again: the next start has it.
kill "$holder"
wait "$holder" 2>/dev/null || true
launch_program
print_url_of_program || fail "--print-url after the restart: $(cat "$SANDBOX_DIR/command.err")"
[ "$(page_port)" = "$PAGE_PORT" ] || fail "not back on the usual port: $(cat "$SANDBOX_DIR/command.out")"
grep -q 'another port' "$SANDBOX_DIR/command.err" && fail "still says another port: $(cat "$SANDBOX_DIR/command.err")"
level=$(input_level "$PAGE_PORT" "$(hostname | cut -d. -f1).local:$PAGE_PORT") || fail "no frame by the .local name"
[ "$level" = "-1" ] || [ "$level" = "-1.0" ] || fail "input 1 is at $level"

# Switched off from the command line, the running program stops sharing.
command_line --share off || fail "--share off failed"
wait_until sh -c "! curl -s --max-time 1 http://127.0.0.1:$PAGE_PORT/frame >/dev/null" || fail "still serving"
wait_until sh -c "tail -n 1 '$SANDBOX_DIR/peakwell.log' | grep -qx 'peakwell: sharing is off'" ||
    fail "no line for sharing off: $(cat "$SANDBOX_DIR/peakwell.log")"
command_line --print-url && fail "--print-url succeeded with sharing off"
stop_program
echo "---- log"
cat "$SANDBOX_DIR/peakwell.log"
echo PASS
