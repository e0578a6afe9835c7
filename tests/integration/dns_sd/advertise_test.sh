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

# The daemon goes away: one log line, the listener is dropped, and the host
# registers again once a daemon is back.
stop_avahi
for _ in $(seq 100); do
    grep -q '^Mobile meter hosting failed: ' "$first_err" && break
    sleep 0.1
done
grep -q '^Mobile meter hosting failed: ' "$first_err" || fail "no log line after the daemon went away"
echo "logged: $(head -n 1 "$first_err")"
if grep -v '^Mobile meter hosting failed: ' "$first_err"; then fail "other output on standard error"; fi

# Retries make new listeners (new ports) until one registers.
start_avahi
registered=""
for _ in $(seq 60); do
    new_port=$(tail -n 1 "$SANDBOX_DIR/first.out" | awk '{print $2}')
    if registered=$(wait_for_service 'Peakwell' "$new_port" 1 2>/dev/null); then break; fi
done
[ -n "$registered" ] || fail "not registered again after the daemon came back"
echo "resolved again: $registered"
[ "$new_port" != "$port" ] || fail "the failed listener was not replaced"

kill "$first_pid"
wait "$first_pid" || fail "the host exited with status $?"
echo PASS
