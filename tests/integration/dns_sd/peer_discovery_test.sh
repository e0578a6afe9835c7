#!/usr/bin/env bash
# peakwell-peer finds a host through DNS-SD, connects and prints the frame's
# values; it says clearly when there is no such host or no daemon, and in
# its continuous (non-terminal) mode it reports the stream as stale when the
# host goes away.
source "$(dirname "$0")/lib_avahi_sandbox.sh"
sandbox_enter "$@"
peer="$PEAKWELL_BIN_DIR/peakwell-peer"

start_avahi
start_host host
host_pid=$HOST_PID
port=$(host_port "$HOST_OUT")
wait_for_service 'Peakwell' "$port" >/dev/null

expected="Device: Studio Interface
Input
   1  level -18.5 dBFS  peak -12.25 dBFS  fader -3.5 dB
   2  level -inf dBFS  peak -inf dBFS
Output
   1  no reading
   2  level -40.5 dBFS  peak -30.5 dBFS"

for args in "--once" "--once --name Peakwell"; do
    # shellcheck disable=SC2086
    output=$("$peer" $args 2>"$SANDBOX_DIR/peer.log") || fail "peakwell-peer $args exited with $?"
    echo "peakwell-peer $args:"
    echo "$output"
    grep -q "found \"Peakwell\" at 127.0.0.1:$port" "$SANDBOX_DIR/peer.log" || fail "did not report the host it found"
    echo "$output" | grep -Eq '^Stream time: [0-9]+\.[0-9]{3} s$' || fail "no stream time"
    [ "$(echo "$output" | grep -v '^Stream time: ')" = "$expected" ] || fail "unexpected frame text"
done

# No host of that name.
status=0
"$peer" --once --name Nobody --timeout 1.5 2>"$SANDBOX_DIR/peer.log" || status=$?
[ "$status" = 1 ] || fail "exit status $status for a missing host"
grep -q 'no host named "Nobody" found on the local network within 1.5 s' "$SANDBOX_DIR/peer.log" ||
    fail "unclear message: $(cat "$SANDBOX_DIR/peer.log")"

# Continuous plain output: live values, then "stale" once the host is gone.
"$peer" >"$SANDBOX_DIR/live.out" 2>"$SANDBOX_DIR/live.log" &
peer_pid=$!
SANDBOX_PIDS+=("$peer_pid")
for _ in $(seq 100); do grep -q 'level -40.5 dBFS' "$SANDBOX_DIR/live.out" && break; sleep 0.1; done
grep -q ': live --$' "$SANDBOX_DIR/live.out" || fail "no live frame: $(cat "$SANDBOX_DIR/live.out")"
kill "$host_pid"
wait "$host_pid" || fail "the host exited with status $?"
for _ in $(seq 100); do grep -q ': stale' "$SANDBOX_DIR/live.out" && break; sleep 0.1; done
grep -q ': stale' "$SANDBOX_DIR/live.out" || fail "never reported stale: $(cat "$SANDBOX_DIR/live.out")"
# The stale view keeps the layout and drops the values.
sed -n '/: stale/,$p' "$SANDBOX_DIR/live.out" | grep -q 'dBFS' && fail "the stale view still shows values"
sed -n '/: stale/,$p' "$SANDBOX_DIR/live.out" | grep -q '^   2  no reading$' || fail "the stale view lost the layout"
kill "$peer_pid"
wait "$peer_pid" || fail "peakwell-peer exited with status $? on SIGTERM"
cat "$SANDBOX_DIR/live.out"

# No daemon at all.
stop_avahi
status=0
"$peer" --once --timeout 2 2>"$SANDBOX_DIR/peer.log" || status=$?
[ "$status" = 1 ] || fail "exit status $status without a daemon"
case "${PEAKWELL_DNS_SD:-avahi}" in
    avahi) unreachable='cannot reach the Avahi daemon to look for hosts (' ;;
    *) unreachable='cannot reach the DNS-SD service to look for hosts (' ;;
esac
grep -qF "$unreachable" "$SANDBOX_DIR/peer.log" || fail "unclear message: $(cat "$SANDBOX_DIR/peer.log")"
cat "$SANDBOX_DIR/peer.log"
echo PASS
