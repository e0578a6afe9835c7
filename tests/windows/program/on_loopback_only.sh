#!/usr/bin/env bash
# Runs a command in a network namespace of its own whose only interface is
# loopback, brought up: what the command announces or sends can reach this
# computer alone. Making the namespace needs root (CAP_SYS_ADMIN); without it
# this fails, it never runs the command on the real network.
set -uo pipefail
if [ "${PEAKWELL_IN_LOOPBACK_NAMESPACE:-}" != 1 ]; then
    exec unshare --net env PEAKWELL_IN_LOOPBACK_NAMESPACE=1 bash "$0" "$@"
fi
ip link set lo up || { echo "FAIL: loopback could not be brought up"; exit 1; }
others="$(ip -o link show | awk -F': ' '$2 != "lo" { print $2 }')"
[ -z "$others" ] || { echo "FAIL: the namespace has more than loopback: $others"; exit 1; }
"$@"
