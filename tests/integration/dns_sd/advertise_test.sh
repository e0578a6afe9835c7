#!/usr/bin/env bash
# The sharing host registers "Peakwell" / "_peakwell._tcp" at its port with a
# lo-only avahi-daemon; a second host takes the alternative name; when the
# daemon goes away the host logs the failure and registers again once the
# daemon is back.
source "$(dirname "$0")/lib_avahi_sandbox.sh"
sandbox_enter "$@"

start_avahi

start_host first
port=$(host_port "$HOST_OUT")
first_pid=$HOST_PID
first_err=$HOST_ERR
line=$(wait_for_service 'Peakwell' "$port")
echo "resolved: $line"
# interface;protocol;name;type;domain;host;address;port;txt
IFS=';' read -r _ iface proto name type domain _ address rport txt <<<"$line"
[ "$iface" = lo ] || fail "announced on $iface"
[ "$proto" = IPv4 ] || fail "announced over $proto"
[ "$type" = _peakwell._tcp ] || fail "type $type"
[ "$domain" = local ] || fail "domain $domain"
[ "$rport" = "$port" ] || fail "port $rport, expected $port"
[ -z "$txt" ] || fail "unexpected TXT record: $txt"

# A name collision: the second host takes the alternative name.
start_host second
second_port=$(host_port "$HOST_OUT")
second_pid=$HOST_PID
line=$(wait_for_service 'Peakwell\032\0352' "$second_port")  # "Peakwell #2"
echo "resolved: $line"
kill "$second_pid"
wait "$second_pid" || fail "the second host exited with status $?"

# The daemon goes away: the host keeps its listener and says why it is no
# longer advertised, without a log line; it is advertised again on the same
# port once a daemon is back.
stop_avahi
for _ in $(seq 100); do
    grep -qE "$NO_DAEMON_LINE" "$SANDBOX_DIR/first.out" && break
    sleep 0.1
done
grep -qE "$NO_DAEMON_LINE" "$SANDBOX_DIR/first.out" ||
    fail "the host did not notice the daemon leave: $(cat "$SANDBOX_DIR/first.out")"
"$PEAKWELL_BIN_DIR/peakwell-peer" --connect "127.0.0.1:$port" --once >/dev/null 2>"$SANDBOX_DIR/peer.log" ||
    fail "not served while unadvertised: $(cat "$SANDBOX_DIR/peer.log")"
[ ! -s "$first_err" ] || fail "logged: $(cat "$first_err")"

start_avahi
registered=$(wait_for_service 'Peakwell' "$port" 30) || fail "not registered again after the daemon came back"
echo "resolved again: $registered"
[ "$(grep -c '^port ' "$SANDBOX_DIR/first.out")" = 1 ] || fail "the listener was replaced: $(cat "$SANDBOX_DIR/first.out")"

kill "$first_pid"
wait "$first_pid" || fail "the host exited with status $?"
echo PASS
