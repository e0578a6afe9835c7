# Shared by the shell tests of the running program (sourced, not run): an X
# server with an XEmbed tray, the stand-in mixer, a settings folder, and the
# program driven through its tray menu with xdotool. Every process started
# here is recorded in SANDBOX_PIDS (see lib_avahi_sandbox.sh) and stopped by
# its own process id when the test ends. Packets go to 127.0.0.1 only.

# The process list, clean-up and `fail` of the DNS-SD sandbox serve here
# too; outside the sandbox a test calls desktop_enter first: its own
# temporary folder and free ports on 127.0.0.1.
if ! declare -F sandbox_cleanup >/dev/null; then
    source "$PEAKWELL_SOURCE_DIR/tests/integration/dns_sd/lib_avahi_sandbox.sh"
fi

desktop_enter() {
    set -euo pipefail
    : "${PEAKWELL_BIN_DIR:?PEAKWELL_BIN_DIR must name the folder of the built programs}"
    SANDBOX_DIR=$(mktemp -d /tmp/peakwell-program.XXXXXX)
    trap sandbox_cleanup EXIT
    LISTEN_PORT=$(free_udp_port)
    MIXER_PORT=$(free_udp_port)
    while [ "$MIXER_PORT" = "$LISTEN_PORT" ]; do MIXER_PORT=$(free_udp_port); done
}

free_udp_port() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Inside the private namespace of the DNS-SD sandbox nothing else listens.
LISTEN_PORT=19101  # the program's receive port
MIXER_PORT=19102

start_desktop() {
    start_display
    trayer --edge top --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 &
    TRAY_PID=$!
    SANDBOX_PIDS+=("$TRAY_PID")
}

# The X server alone (no tray).
start_display() {
    local number_file="$SANDBOX_DIR/display.number" _
    # -noreset: the server stays as it is when its last client leaves (a
    # program restarted by a test would otherwise meet it mid-reset).
    Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp -noreset -dpi 96 9>"$number_file" >"$SANDBOX_DIR/xvfb.log" 2>&1 &
    SANDBOX_PIDS+=("$!")
    for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
    [ -s "$number_file" ] || fail "Xvfb did not start"
    export DISPLAY=":$(tr -d '\n' <"$number_file")"
}

start_mixer() {  # device name
    "$bin/peakwell-sim" --host 127.0.0.1 --port "$LISTEN_PORT" --incoming-port "$MIXER_PORT" \
        --inputs 24 --playbacks 24 --outputs 24 --fixed-levels --stereo none --device "$1" \
        >"$SANDBOX_DIR/sim.log" 2>&1 &
    SANDBOX_PIDS+=("$!")
    local _
    for _ in $(seq 50); do grep -q 'taking requests' "$SANDBOX_DIR/sim.log" && return 0; sleep 0.1; done
    fail "peakwell-sim did not start: $(cat "$SANDBOX_DIR/sim.log")"
}

# The connection to the stand-in mixer; with "first-launch" nothing else,
# else also the flag that the help was shown once.
write_settings() {  # [first-launch]
    SETTINGS_FILE="$SANDBOX_DIR/config/peakwell/defaults.json"
    mkdir -p "$(dirname "$SETTINGS_FILE")" "$SANDBOX_DIR/runtime"
    chmod 700 "$SANDBOX_DIR/runtime"
    local shown='"hasShownConnectionHelp": true,'
    [ "${1:-}" = first-launch ] && shown=
    cat >"$SETTINGS_FILE" <<JSON
{
  $shown
  "totalMixHost": "127.0.0.1",
  "totalMixListenPort": "$LISTEN_PORT",
  "totalMixSendPort": "$MIXER_PORT"
}
JSON
}

# Runs the program with the test's settings and runtime folders (and any
# VAR=value given); waits for its tray icon and, unless hidden was stored,
# its meter window.
start_program() {  # [VAR=value ...]
    launch_program "$@"
    local _
    for _ in $(seq 100); do
        [ -n "$(tray_icon)" ] && { grep -q '"viewerWindowVisible": false' "$SETTINGS_FILE" || meter_window_shown; } &&
            return 0
        sleep 0.1
    done
    fail "no meter window and tray icon: $(cat "$SANDBOX_DIR/peakwell.log")"
}

# The same on a desktop without a tray: waits for the meter window only.
start_program_without_tray() {  # [VAR=value ...]
    launch_program "$@"
    wait_until meter_window_shown || fail "no meter window: $(cat "$SANDBOX_DIR/peakwell.log")"
}

launch_program() {  # [VAR=value ...]
    env "$@" XDG_CONFIG_HOME="$SANDBOX_DIR/config" XDG_RUNTIME_DIR="$SANDBOX_DIR/runtime" \
        "$bin/peakwell" >>"$SANDBOX_DIR/peakwell.log" 2>&1 &
    PROGRAM_PID=$!
    SANDBOX_PIDS+=("$PROGRAM_PID")
}

# Runs a second program with the same folders and waits for it to end; its status.
run_second_program() {
    XDG_CONFIG_HOME="$SANDBOX_DIR/config" XDG_RUNTIME_DIR="$SANDBOX_DIR/runtime" timeout 10 \
        "$bin/peakwell" >>"$SANDBOX_DIR/second.log" 2>&1
}

meter_window_shown() {
    [ -n "$(xdotool search --onlyvisible --name '^Peakwell$' 2>/dev/null)" ]
}

# A shown window with this exact title.
window_titled() {  # title
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Waits up to 5 s for `condition` (a command) to hold.
wait_until() {
    local _
    for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done
    return 1
}

# Whether the stand-in mixer's levels are drawn: the level bars' green in a
# screenshot of the meter window.
meters_green() {
    local window
    window=$(xdotool search --onlyvisible --name '^Peakwell$' | head -n 1)
    [ -n "$window" ] || return 1
    window_shot "$window" "$SANDBOX_DIR/window.png" || return 1
    [ "$(image_colour_pixels "$SANDBOX_DIR/window.png" '#1cc75e' 3)" -ge 20 ]
}

wait_for_program_exit() {
    local status=0
    wait "$PROGRAM_PID" || status=$?
    [ "$status" = 0 ]
}

stop_program() {
    kill -TERM "$PROGRAM_PID"
    wait_for_program_exit || fail "the program did not end with status 0 on SIGTERM"
}

# The program's icon in the tray: its one small mapped window.
tray_icon() {
    local window
    for window in $(xdotool search --onlyvisible --class peakwell 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        if [ "$WIDTH" -le 32 ] && [ "$HEIGHT" -le 32 ]; then
            echo "$window"
            return 0
        fi
    done
    return 0
}

# A left click on the icon opens the menu (a new mapped window of the program).
# On a loaded machine a click can reach the tray while it is still busy with
# the icon; a second click is what a user does then, and is said in the log.
open_tray_menu() {
    local icon before attempt _
    icon=$(tray_icon)
    [ -n "$icon" ] || fail "no tray icon"
    before=$(xdotool search --onlyvisible --class peakwell | wc -l)
    for attempt in 1 2; do
        eval "$(xdotool getwindowgeometry --shell "$icon")"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
        for _ in $(seq 50); do
            [ "$(xdotool search --onlyvisible --class peakwell | wc -l)" -gt "$before" ] && return 0
            sleep 0.1
        done
        echo "a click on the tray icon (${WIDTH}x${HEIGHT}+${X}+${Y}) opened no menu in 5 s (attempt $attempt)" >&2
    done
    fail "the tray menu did not open"
}

# The n-th item that can be chosen (the status line does not count), by keyboard.
choose_menu_item() {
    local _
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    sleep 0.3
}

wait_for_no_service() {  # name
    local _
    for _ in $(seq 40); do
        avahi-browse -rpt _peakwell._tcp 2>/dev/null | awk -F';' -v name="$1" '$1 == "=" && $4 == name' | grep -q . ||
            return 0
        sleep 0.5
    done
    return 1
}

# What the screen shows where a window is (a translucent window's own
# pixels are not what the screen shows), as a PNG file.
window_shot() {  # window file
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 1
    eval "$geometry"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2" 2>/dev/null
}

# Pixels of a colour (fuzz 3 %) in a screenshot of a window.
colour_pixels() {  # window colour
    window_shot "$1" "$SANDBOX_DIR/shot.png" || { echo 0; return; }
    image_colour_pixels "$SANDBOX_DIR/shot.png" "$2" 3
}

# Pixels of a colour (within FUZZ %) in an image file, or in a region of it:
# they turn transparent, and the transparent ones are counted (so that no
# colour already in the image is counted with them).
image_colour_pixels() {  # file colour fuzz [WxH+X+Y]
    convert "$1" ${4:+-crop "$4" +repage} -alpha off -fuzz "$3%" -transparent "$2" -alpha extract \
        -format '%[fx:int((1 - mean) * w * h + 0.5)]' info:
}

# The tray's live meters show the stand-in mixer's levels: their green in the icon.
tray_green() {
    [ "$(colour_pixels "$(tray_icon)" '#21bd59')" -ge 10 ]
}

tray_not_green() { ! tray_green; }

meter_window_hidden() { ! meter_window_shown; }

# Whether a window with this exact title is shown.
has_window_titled() { [ -n "$(window_titled "$1")" ]; }

# The shown window of the program with this size in pixels ("388x326");
# sets X, Y, WIDTH, HEIGHT and prints its id.
program_window_sized() {  # WIDTHxHEIGHT
    local w
    for w in $(xdotool search --onlyvisible --class peakwell 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "${WIDTH}x${HEIGHT}" = "$1" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

has_program_window_sized() { program_window_sized "$1" >/dev/null; }
lacks_program_window_sized() { ! program_window_sized "$1" >/dev/null; }

# Keeps a screenshot of a window in $PEAKWELL_TEST_ARTIFACTS when that is set.
keep_screenshot() {  # window name
    [ -n "${PEAKWELL_TEST_ARTIFACTS:-}" ] || return 0
    mkdir -p "$PEAKWELL_TEST_ARTIFACTS"
    window_shot "$1" "$PEAKWELL_TEST_ARTIFACTS/$(basename "$0" .sh)-$2.png" || true
}
