#!/usr/bin/env bash
# Without an avahi-daemon the host cannot advertise, but it serves all the
# same: a companion that knows the address gets its frames, the host says
# once why it is not advertised, and logs nothing, however long the daemon
# stays away. When a daemon appears, the same listener (the same port, no
# restart) is advertised.
source "$(dirname "$0")/lib_avahi_sandbox.sh"
sandbox_enter "$@"
peer="$PEAKWELL_BIN_DIR/peakwell-peer"

start_host host
port=$(host_port "$HOST_OUT")
for _ in $(seq 100); do grep -q '^not-advertised ' "$HOST_OUT" && break; sleep 0.1; done
grep -qE "$NO_DAEMON_LINE" "$HOST_OUT" || fail "no reason given: $(cat "$HOST_OUT")"

frame=$("$peer" --connect "127.0.0.1:$port" --once 2>"$SANDBOX_DIR/peer.log") ||
    fail "a companion that knows the address got nothing: $(cat "$SANDBOX_DIR/peer.log")"
echo "$frame" | grep -qx 'Device: Studio Interface' || fail "not the host's frame: $frame"

# Long enough for several of the listener's old retries (1, 2, 4 s apart).
sleep 8
[ ! -s "$HOST_ERR" ] || fail "logged while waiting for the daemon: $(cat "$HOST_ERR")"
[ "$(grep -c '^port ' "$HOST_OUT")" = 1 ] || fail "the listener was replaced: $(cat "$HOST_OUT")"
[ "$(grep -c '^not-advertised ' "$HOST_OUT")" = 1 ] || fail "said more than once: $(cat "$HOST_OUT")"

# A daemon appears: the same port is advertised, without a restart.
start_avahi
registered=$(wait_for_service 'Peakwell' "$port" 20) || fail "not advertised after the daemon appeared"
echo "resolved: $registered"
grep -qx 'advertised Peakwell' "$HOST_OUT" || fail "the host did not say it is advertised: $(cat "$HOST_OUT")"
[ "$(grep -c '^port ' "$HOST_OUT")" = 1 ] || fail "the listener was replaced: $(cat "$HOST_OUT")"
[ ! -s "$HOST_ERR" ] || fail "logged: $(cat "$HOST_ERR")"

kill "$HOST_PID"
wait "$HOST_PID" || fail "the host exited with status $?"
echo PASS
