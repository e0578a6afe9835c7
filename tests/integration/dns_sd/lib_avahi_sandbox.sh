# Shared by the DNS-SD tests (sourced, not run): a private D-Bus system bus
# and an avahi-daemon restricted to lo, inside a private network and mount
# namespace, so that nothing is announced beyond this test and nothing
# clashes with a daemon of the machine. Every process started here is
# recorded and stopped by its own process id when the test ends.
#
# Usage: source it at the top of a test script, then call sandbox_enter "$@"
# first thing; it re-runs the script inside the namespaces.

SANDBOX_PIDS=()

sandbox_enter() {
    if [ "${PEAKWELL_IN_SANDBOX:-}" != 1 ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "SKIP: needs root for a private network namespace"
            exit 77
        fi
        for tool in unshare ip dbus-daemon avahi-daemon avahi-browse; do
            if ! command -v "$tool" >/dev/null 2>&1; then
                echo "SKIP: $tool is not installed"
                exit 77
            fi
        done
        if ! unshare --net --mount --propagation private true 2>/dev/null; then
            echo "SKIP: cannot make a private network namespace here"
            exit 77
        fi
        PEAKWELL_IN_SANDBOX=1 exec unshare --net --mount --propagation private bash "$0" "$@"
    fi

    set -euo pipefail
    : "${PEAKWELL_BIN_DIR:?PEAKWELL_BIN_DIR must name the folder of the built programs}"
    # For ThreadSanitizer builds (ignored otherwise): a known report inside libdbus.
    TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tsan.supp"
    export TSAN_OPTIONS

    # Only this namespace's lo exists; avahi needs it up and multicast-capable.
    ip link set lo up
    ip link set lo multicast on

    SANDBOX_DIR=$(mktemp -d /tmp/peakwell-dns-sd.XXXXXX)
    trap sandbox_cleanup EXIT
    # A private /run: avahi-daemon keeps its pid file and socket there.
    mount -t tmpfs tmpfs /run
    mkdir -p /run/avahi-daemon

    cat >"$SANDBOX_DIR/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$SANDBOX_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
    cat >"$SANDBOX_DIR/avahi.conf" <<EOF
[server]
allow-interfaces=lo
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
EOF

    local bus_pid
    bus_pid=$(dbus-daemon --config-file="$SANDBOX_DIR/bus.conf" --fork --print-pid)
    SANDBOX_PIDS+=("$bus_pid")
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$SANDBOX_DIR/bus"
}

sandbox_cleanup() {
    local status=$?
    local pid
    for pid in "${SANDBOX_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${SANDBOX_PIDS[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    if [ $status -ne 0 ] && [ -d "${SANDBOX_DIR:-}" ]; then
        local log
        for log in "$SANDBOX_DIR"/*.log; do
            [ -f "$log" ] || continue
            echo "---- $(basename "$log")"
            cat "$log"
        done
    fi
    rm -rf "${SANDBOX_DIR:-}"
    exit $status
}

# Starts avahi-daemon on the private bus; sets AVAHI_PID.
start_avahi() {
    avahi-daemon -f "$SANDBOX_DIR/avahi.conf" --no-drop-root --no-chroot --no-rlimits \
        >>"$SANDBOX_DIR/avahi.log" 2>&1 &
    AVAHI_PID=$!
    SANDBOX_PIDS+=("$AVAHI_PID")
    # Running once it answers on the bus and has announced its host name.
    local _
    for _ in $(seq 100); do
        if grep -q "Server startup complete" "$SANDBOX_DIR/avahi.log" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "avahi-daemon did not start"
    return 1
}

stop_avahi() {
    kill "$AVAHI_PID"
    local _
    for _ in $(seq 50); do kill -0 "$AVAHI_PID" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$AVAHI_PID" 2>/dev/null || true
}

# Starts the test host (arguments passed on); sets HOST_PID and HOST_OUT/HOST_ERR.
start_host() {
    local name=$1
    shift
    HOST_OUT="$SANDBOX_DIR/$name.out"
    HOST_ERR="$SANDBOX_DIR/$name.log"
    "$PEAKWELL_BIN_DIR/peakwell_dns_sd_test_host" "$@" >"$HOST_OUT" 2>"$HOST_ERR" &
    HOST_PID=$!
    SANDBOX_PIDS+=("$HOST_PID")
}

# The port the host listens on now (waits for it).
host_port() {
    local out=$1 _
    for _ in $(seq 100); do
        if grep -q '^port ' "$out" 2>/dev/null; then
            grep '^port ' "$out" | tail -n 1 | awk '{print $2}'
            return 0
        fi
        sleep 0.1
    done
    echo "the host never listened" >&2
    return 1
}

# Waits until `avahi-browse -rpt _peakwell._tcp` resolves NAME (as
# avahi-browse -p writes it: a space is "\032") on 127.0.0.1, at PORT unless
# PORT is empty; prints the matching line(s).
wait_for_service() {
    local name=$1 port=$2 seconds=${3:-20} found _
    for _ in $(seq $((seconds * 2))); do
        found=$(avahi-browse -rpt "${SERVICE_TYPE:-_peakwell._tcp}" 2>/dev/null |
            NAME=$name PORT=$port awk -F';' \
                '$1 == "=" && $4 == ENVIRON["NAME"] && $8 == "127.0.0.1" && (ENVIRON["PORT"] == "" || $9 == ENVIRON["PORT"])' ||
            true)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.5
    done
    {
        echo "\"$name\" was not resolved${port:+ at port $port}; avahi-browse shows:"
        avahi-browse -rpt _peakwell._tcp || true
    } >&2
    return 1
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# What the host says while no daemon answers, by the build's way to DNS-SD:
# Avahi's client names the daemon; through the dns_sd.h API (Avahi's
# compatibility library here) the registration fails with the library's code.
case "${PEAKWELL_DNS_SD:-avahi}" in
    avahi) NO_DAEMON_LINE='^not-advertised avahi-daemon is not running$' ;;
    *) NO_DAEMON_LINE='^not-advertised DNS-SD registration failed \(.+\)$' ;;
esac
