#!/usr/bin/env bash
# The Windows build's programs under Wine against the Linux build's, over
# loopback (every packet to 127.0.0.1), both ways:
#   the stand-in mixer (Windows) -> the intake (Linux), and the other way round;
#   a sharing host (Linux) -> the terminal companion (Windows), and the other way round;
#   the meter page served by the Windows build -> curl (Linux).
set -uo pipefail

win="${PEAKWELL_BIN_DIR:?}"
linux="${PEAKWELL_LINUX_BIN_DIR:?}"
for program in "$linux/osc-intake-probe" "$linux/peakwell-sim" "$linux/peakwell-peer" \
    "$linux/peakwell_dns_sd_test_host"; do
    [ -x "$program" ] || { echo "FAIL: the Linux build has no $program"; exit 1; }
done

work="$(mktemp -d)"
children=()
cleanup() {
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A UDP port free on 127.0.0.1 at the moment.
free_port() { python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

source "$(dirname "${BASH_SOURCE[0]}")/lib_wait.bash"

# mixer -> intake: PROBE and SIM are commands; the probe must count 20 OSC
# datagrams from the stand-in mixer's device.
mixer_to_intake() {  # name probe-command... -- sim-command...
    local name=$1 port
    shift
    port=$(free_port)
    local probe=() sim=()
    while [ "$1" != -- ]; do probe+=("$1"); shift; done
    shift
    sim=("$@")
    "${probe[@]}" "$port" 20 60 >"$work/$name.probe" 2>&1 &
    local probe_pid=$!
    children+=("$probe_pid")
    wait_for_line "$work/$name.probe" '^ready' || fail "$name: the intake did not start: $(cat "$work/$name.probe")"
    "${sim[@]}" --port "$port" --duration 20 >"$work/$name.sim" 2>&1 &
    local sim_pid=$!
    children+=("$sim_pid")
    if wait "$probe_pid"; then
        grep -q 'from device "Peakwell Sim"' "$work/$name.probe" || fail "$name: $(cat "$work/$name.probe")"
        echo "ok: $name: $(tail -n 1 "$work/$name.probe")"
    else
        fail "$name: $(cat "$work/$name.probe") / the mixer said: $(cat "$work/$name.sim")"
    fi
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
}

mixer_to_intake "Windows mixer to Linux intake" "$linux/osc-intake-probe" -- wine "$win/peakwell-sim.exe"
mixer_to_intake "Linux mixer to Windows intake" wine "$win/osc-intake-probe.exe" -- "$linux/peakwell-sim"

# host -> companion: the companion prints the host's fixed frame once.
host_to_companion() {  # name host-command -- peer-command...
    local name=$1
    shift
    local host=() peer=()
    while [ "$1" != -- ]; do host+=("$1"); shift; done
    shift
    peer=("$@")
    "${host[@]}" --no-advertise >"$work/$name.host" 2>&1 &
    local host_pid=$!
    children+=("$host_pid")
    if ! wait_for_line "$work/$name.host" '^port [0-9]+'; then
        fail "$name: the host did not listen: $(cat "$work/$name.host")"
        return
    fi
    local port
    port=$(grep -oE '^port [0-9]+' "$work/$name.host" | head -n 1 | cut -d' ' -f2)
    if timeout 60 "${peer[@]}" --once --timeout 30 --connect "127.0.0.1:$port" >"$work/$name.peer" 2>&1; then
        if grep -q 'Studio Interface' "$work/$name.peer" && grep -qE -- '-18\.5' "$work/$name.peer"; then
            echo "ok: $name"
        else
            fail "$name: the frame is not the host's: $(cat "$work/$name.peer")"
        fi
    else
        fail "$name: the companion failed: $(cat "$work/$name.peer")"
    fi
    kill "$host_pid" 2>/dev/null
    wait "$host_pid" 2>/dev/null
}

host_to_companion "Linux host to Windows companion" "$linux/peakwell_dns_sd_test_host" -- wine "$win/peakwell-peer.exe"
host_to_companion "Windows host to Linux companion" wine "$win/peakwell_dns_sd_test_host.exe" -- "$linux/peakwell-peer"

# The meter page served under Wine, fetched from Linux: the page with its
# security policy, the newest frame, and the stream's first event.
page_from_windows() {
    local name="Windows page to Linux curl" before=$failures
    wine "$win/peakwell_dns_sd_test_host.exe" --no-advertise --page >"$work/page.host" 2>&1 &
    local host_pid=$!
    children+=("$host_pid")
    if ! wait_for_line "$work/page.host" '^port [0-9]+'; then
        fail "$name: the page was not served: $(cat "$work/page.host")"
        return
    fi
    local port url
    port=$(grep -oE '^port [0-9]+' "$work/page.host" | head -n 1 | cut -d' ' -f2)
    url="http://127.0.0.1:$port"
    curl -sS --max-time 30 -D "$work/page.headers" -o "$work/page.body" "$url/" 2>"$work/page.curl"
    grep -q '^HTTP/1.1 200' "$work/page.headers" && grep -qi "^Content-Security-Policy: default-src 'none'"         "$work/page.headers" && grep -q '<html' "$work/page.body" ||
        fail "$name: GET / gave $(cat "$work/page.headers" "$work/page.curl")"
    curl -sS --max-time 30 "$url/frame" >"$work/page.frame" 2>&1
    grep -q '"Studio Interface"' "$work/page.frame" || fail "$name: GET /frame gave $(cat "$work/page.frame")"
    # The stream never ends by itself: curl stops after a few seconds.
    curl -sS --max-time 5 "$url/frames" >"$work/page.stream" 2>/dev/null
    grep -q '^data: {.*"Studio Interface"' "$work/page.stream" ||
        fail "$name: GET /frames gave $(head -c 300 "$work/page.stream")"
    [ "$failures" -eq "$before" ] && echo "ok: $name"
    kill "$host_pid" 2>/dev/null
    wait "$host_pid" 2>/dev/null
}

page_from_windows

[ "$failures" -eq 0 ] || exit 1
echo "all passed"
