#!/usr/bin/env bash
# Without an avahi-daemon the host cannot advertise: each attempt logs
# "Mobile meter hosting failed: ..." once, and the attempts come 1, 2, 4, 8 s
# apart. Once a daemon appears, the next attempt registers the service.
source "$(dirname "$0")/lib_avahi_sandbox.sh"
sandbox_enter "$@"

log="$SANDBOX_DIR/host.log"
"$PEAKWELL_BIN_DIR/peakwell_dns_sd_test_host" >"$SANDBOX_DIR/host.out" \
    2> >(while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done >"$log") &
host_pid=$!
SANDBOX_PIDS+=("$host_pid")

# Attempts at 0, 1, 3 and 7 s.
for _ in $(seq 150); do
    [ "$(grep -c . "$log" 2>/dev/null || true)" -ge 4 ] && break
    sleep 0.1
done
cat "$log"
[ "$(grep -c . "$log")" -ge 4 ] || fail "expected four failed attempts"
if grep -v ' Mobile meter hosting failed: ' "$log"; then fail "other output on standard error"; fi
grep -q ' Mobile meter hosting failed: DNS-SD registration failed (' "$log" || fail "the log line names no cause"

# Gaps between attempts, as seen through the pipe (the exact delays are
# checked in virtual time by the unit tests; here a loaded machine may add
# some lateness).
mapfile -t times < <(awk '{print $1}' "$log")
expected=(1 2 4)
for i in 0 1 2; do
    gap=$(awk -v a="${times[$i]}" -v b="${times[$((i + 1))]}" 'BEGIN { printf "%.3f", b - a }')
    echo "gap $((i + 1)): $gap s (expected ${expected[$i]})"
    awk -v gap="$gap" -v want="${expected[$i]}" 'BEGIN { exit !(gap >= want - 0.1 && gap <= want + 0.5) }' ||
        fail "gap $((i + 1)) was $gap s, expected ${expected[$i]} s"
done

# A daemon appears; the next attempt (8 s after the last) registers.
start_avahi
registered=""
for _ in $(seq 30); do
    port=$(tail -n 1 "$SANDBOX_DIR/host.out" | awk '{print $2}')
    if registered=$(wait_for_service 'Peakwell' "$port" 1 2>/dev/null); then break; fi
done
[ -n "$registered" ] || fail "not registered after the daemon appeared"
echo "resolved: $registered"

kill "$host_pid"
wait "$host_pid" || fail "the host exited with status $?"
echo PASS
