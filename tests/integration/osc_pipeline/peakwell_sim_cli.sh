#!/usr/bin/env bash
# The stand-in mixer's command line: help, refusals, a timed run, and its
# answers to a request, checked with liblo's own OSC tools (oscsend, oscdump).
# Every packet goes to 127.0.0.1.
set -uo pipefail

sim="${PEAKWELL_BIN_DIR:?}/peakwell-sim"
work="$(mktemp -d)"
children=()
cleanup() {
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A UDP port that is free on 127.0.0.1 at the moment.
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$(( (RANDOM % 20000) + 30000 ))
        if ! grep -qi ":$(printf '%04X' "$port") " /proc/net/udp 2>/dev/null; then echo "$port"; return; fi
    done
    echo 39999
}

# --help: exit 0, every option described.
help="$("$sim" --help)"; status=$?
[ "$status" -eq 0 ] || fail "--help exited with $status"
for option in --host --port --from --incoming-port --device --inputs --playbacks --outputs --rate \
              --status-interval --stereo --fixed-levels --no-levels --no-levels-after --disconnected \
              --silent --silent-after --duration --verbose --commands --help; do
    grep -q -- "^  $option" <<<"$help" || fail "--help does not describe $option"
done

# Bad command lines: exit 2, a message naming the problem, nothing on stdout.
check_refused() {
    local expected="$1"; shift
    local out err status
    out="$("$sim" "$@" 2>"$work/err")"; status=$?
    err="$(cat "$work/err")"
    [ "$status" -eq 2 ] || fail "'$*' exited with $status, expected 2"
    [ -z "$out" ] || fail "'$*' printed on stdout: $out"
    grep -qF -- "$expected" <<<"$err" || fail "'$*' said '$err', expected it to mention '$expected'"
    grep -qF -- "--help" <<<"$err" || fail "'$*' does not point to --help"
}
check_refused "only loopback addresses" --host 192.168.1.20
check_refused "only loopback addresses" --from 10.0.0.1
check_refused "only loopback addresses" --host localhost
check_refused "invalid port for --port" --port 0
check_refused "invalid port for --port" --port 65536
check_refused "invalid port for --incoming-port" --incoming-port x
check_refused "invalid channel count for --inputs" --inputs 1025
check_refused "invalid channel count for --outputs" --outputs -1
check_refused "invalid rate" --rate 0
check_refused "invalid stereo list" --stereo in
check_refused "lies outside" --inputs 2 --stereo in:1
check_refused "unknown option '--bogus'" --bogus
check_refused "unexpected argument 'extra'" extra
check_refused "needs a port number" --port
check_refused "takes no value" --silent=yes
check_refused "must differ" --port 7001 --incoming-port 7001

# A port another socket holds: exit 1 with the system's reason.
hold="$(free_port)"
oscdump "$hold" >/dev/null 2>&1 &
children+=($!)
for _ in $(seq 1 100); do grep -qi ":$(printf '%04X' "$hold") " /proc/net/udp && break; sleep 0.05; done
"$sim" --incoming-port "$hold" --duration 0.1 >/dev/null 2>"$work/err"; status=$?
[ "$status" -eq 1 ] || fail "a busy incoming port exited with $status, expected 1"
grep -q "cannot bind 127.0.0.1:$hold: Address already in use" "$work/err" || fail "busy port message: $(cat "$work/err")"

# A timed run against a receiver: status, stereo and levels arrive, and a
# request is answered with the matching fader messages.
receiver="$(free_port)"
oscdump -L "$receiver" >"$work/dump" 2>&1 &
children+=($!)
for _ in $(seq 1 100); do grep -qi ":$(printf '%04X' "$receiver") " /proc/net/udp && break; sleep 0.05; done
incoming="$(free_port)"
"$sim" --port "$receiver" --incoming-port "$incoming" --inputs 3 --playbacks 1 --outputs 2 --fixed-levels \
       --device "CLI Mixer" --rate 20 --duration 3 --verbose >"$work/sim" 2>&1 &
sim_pid=$!
children+=($sim_pid)
for _ in $(seq 1 100); do grep -q "taking requests" "$work/sim" && break; sleep 0.05; done
oscsend 127.0.0.1 "$incoming" /sendsubmix/2 f 1.0
oscsend 127.0.0.1 "$incoming" /sendchan/output/1 f 1.0
wait "$sim_pid"; status=$?
[ "$status" -eq 0 ] || fail "the timed run exited with $status"
sleep 0.3

head -1 "$work/sim" | grep -qx "peakwell-sim: taking requests on 127.0.0.1:$incoming, sending to 127.0.0.1:$receiver" \
    || fail "first line: $(head -1 "$work/sim")"
grep -q "/sendsubmix/2 1.0  -> 4 answers" "$work/sim" || fail "the submix request was not answered: $(cat "$work/sim")"
for line in '/status/device s "CLI Mixer"' '/status/connection f 1.000000' '/input/0/stereo f 1.000000' \
            '/input/1/stereo f 0.000000' '/level/in/2 f -3.000000' '/level/pb/0 f -21.000000' \
            '/level/out/1 f -42.000000' '/mix/in/0/2/fader f -2.000000' '/mix/in/1/2/fader f -2.000000' \
            '/mix/in/2/2/fader f -4.000000' '/mix/pb/0/2/fader f -2.500000' '/output/1/stereo f 0.000000' \
            '/output/1/volume f -0.250000'; do
    grep -qF "$line" "$work/dump" || fail "the receiver did not get $line"
done

if [ "$failures" -ne 0 ]; then
    echo "--- simulator output"; cat "$work/sim"; echo "--- received"; head -40 "$work/dump"
    exit 1
fi
echo "peakwell-sim command line: all checks passed"
