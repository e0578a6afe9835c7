# Shared by the tests of the running program on Wayland (sourced, not run):
# a headless sway with swaybar as the tray's StatusNotifierItem host, a
# private session bus, and the program on Qt's Wayland platform. sway
# refuses to run as root, so as root the desktop, the bus, the program and
# every client of theirs run as the unprivileged user nobody. The test runs
# in a private process namespace: every process started here is recorded
# and stopped by its own id, and so is every process sway started itself
# (its bar and background), found in that namespace.

if ! declare -F sandbox_cleanup >/dev/null; then
    source "$PEAKWELL_SOURCE_DIR/tests/integration/dns_sd/lib_avahi_sandbox.sh"
fi
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_status_notifier.bash"

skip() {
    echo "SKIP: $*"
    exit 77
}

wayland_enter() {
    if [ "${PEAKWELL_IN_PROCESS_NAMESPACE:-}" != 1 ]; then
        for tool in sway swaybar grim swaymsg dbus-daemon python3; do
            command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
        done
        if [ "$(id -u)" -eq 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
            PEAKWELL_IN_PROCESS_NAMESPACE=1 exec unshare --pid --fork --mount-proc bash "$0" "$@"
        fi
    fi
    desktop_enter
    trap wayland_cleanup EXIT
    bin=$PEAKWELL_BIN_DIR
    # Who runs the desktop: nobody when the test runs as root, else the test's own user.
    USER_RUN=()
    if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null 2>&1 || skip "running as root without setpriv to drop to nobody"
        USER_RUN=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chown 65534:65534 "$SANDBOX_DIR"
    fi
    chmod 755 "$SANDBOX_DIR"
    mkdir -p "$SANDBOX_DIR/runtime" "$SANDBOX_DIR/config"
    chmod 700 "$SANDBOX_DIR/runtime"
    [ ${#USER_RUN[@]} -eq 0 ] || chown 65534:65534 "$SANDBOX_DIR/runtime" "$SANDBOX_DIR/config"
}

wayland_cleanup() {
    local status=$? pid
    set +e
    # Inside the test's own process namespace every other process is the test's.
    if [ "${PEAKWELL_IN_PROCESS_NAMESPACE:-}" = 1 ]; then
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            [ "$pid" = 1 ] || [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] || SANDBOX_PIDS+=("$pid")
        done
    fi
    (exit $status)
    sandbox_cleanup
}

# Runs a command as the desktop's user, in its session (bus, display, sway).
as_user() { "${USER_RUN[@]}" env "${USER_SESSION[@]}" "$@"; }

# The session's environment (once the bus and sway are up). A process
# started in the background is started with it directly, not through
# as_user, so that $! is its own id.
set_user_session() {
    USER_SESSION=(HOME="$SANDBOX_DIR" XDG_RUNTIME_DIR="$SANDBOX_DIR/runtime" XDG_CONFIG_HOME="$SANDBOX_DIR/config"
        PATH=/usr/bin:/bin LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS="${SESSION_BUS:-}")
    [ -z "${SWAYSOCK:-}" ] || USER_SESSION+=(WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$SWAYSOCK")
}

# The session bus, then sway (headless, software rendering, 1280x800) with
# its bar at the top holding the tray; waits until the bar hosts the tray.
start_wayland_desktop() {
    "${USER_RUN[@]}" dbus-daemon --session --nofork --print-address=3 3>"$SANDBOX_DIR/bus.address" \
        >"$SANDBOX_DIR/dbus.log" 2>&1 &
    SANDBOX_PIDS+=("$!")
    wait_until test -s "$SANDBOX_DIR/bus.address" || fail "the session bus did not start"
    SESSION_BUS=$(head -n 1 "$SANDBOX_DIR/bus.address")
    cat >"$SANDBOX_DIR/sway.config" <<CONFIG
output HEADLESS-1 resolution 1280x800 bg #404040 solid_color
default_border none
for_window [app_id="peakwell"] floating enable, sticky enable
bar {
    position top
    height 26
    tray_output *
    tray_padding 2
    colors {
        background $BAR_BACKGROUND
    }
}
CONFIG
    set_user_session
    "${USER_RUN[@]}" env "${USER_SESSION[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$SANDBOX_DIR/sway.config" >"$SANDBOX_DIR/sway.log" 2>&1 &
    SWAY_PID=$!
    SANDBOX_PIDS+=("$SWAY_PID")
    local _
    for _ in $(seq 100); do
        [ -S "$SANDBOX_DIR/runtime/wayland-1" ] && ls "$SANDBOX_DIR"/runtime/sway-ipc.*.sock >/dev/null 2>&1 && break
        kill -0 "$SWAY_PID" 2>/dev/null || skip "sway cannot start here: $(tail -n 5 "$SANDBOX_DIR/sway.log")"
        sleep 0.1
    done
    [ -S "$SANDBOX_DIR/runtime/wayland-1" ] || skip "sway did not open its display: $(tail -n 5 "$SANDBOX_DIR/sway.log")"
    SWAYSOCK=$(ls "$SANDBOX_DIR"/runtime/sway-ipc.*.sock | head -n 1)
    set_user_session
    wait_until tray_hosted || fail "swaybar did not host the tray"
}

BAR_BACKGROUND='#000000'

tray_hosted() {
    as_user python3 -c '
import dbus, sys
bus = dbus.SessionBus()
watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
sys.exit(0 if watcher.Get("org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered",
                          dbus_interface="org.freedesktop.DBus.Properties") else 1)' 2>/dev/null
}

# The program on Qt's Wayland platform with the test's settings; waits for
# its item in the tray and its window.
start_wayland_program() {
    [ ${#USER_RUN[@]} -eq 0 ] || chown -R 65534:65534 "$SANDBOX_DIR/config"
    # Qt's D-Bus and Wayland libraries keep allocations for the life of the
    # process where no stack can be unwound, so a sanitizer build's leak
    # check cannot tell them from the program's (checked by the other tests).
    "${USER_RUN[@]}" env "${USER_SESSION[@]}" QT_QPA_PLATFORM=wayland \
        "LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0" "$bin/peakwell" >>"$SANDBOX_DIR/peakwell.log" 2>&1 &
    PROGRAM_PID=$!
    SANDBOX_PIDS+=("$PROGRAM_PID")
    wait_until item_registered || fail "no item registered: $(cat "$SANDBOX_DIR/peakwell.log")"
    wait_until wayland_window_shown || fail "no meter window: $(cat "$SANDBOX_DIR/peakwell.log")"
}

# The tray host's reader runs as the desktop's user, on its bus.
in_session() { as_user "$@"; }

# The program's top-level windows as sway holds them: one line each,
# "title x y width height".
program_windows() {
    as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("app_id") == "peakwell" or node.get("window_properties", {}).get("class") == "peakwell":
        r = node["rect"]
        print(node.get("name"), r["x"], r["y"], r["width"], r["height"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}

wayland_window_shown() { program_windows | grep -q '^Peakwell '; }
wayland_window_hidden() { ! wayland_window_shown; }

# A screenshot of the whole output.
screen_shot() {  # file
    as_user grim "$SANDBOX_DIR/grim.png" && cp "$SANDBOX_DIR/grim.png" "$1"
}
