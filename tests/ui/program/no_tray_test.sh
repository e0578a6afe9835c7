#!/usr/bin/env bash
# A desktop without a tray (GNOME without an extension), end to end, with an
# avahi-daemon restricted to lo in a private network namespace: the window's
# right-click popover then offers the tray menu's own rows; "Share Meters
# with Mobile" there starts sharing and a companion reads the mixer's meters;
# "Quit" ends the program. With a tray the popover keeps its own rows only,
# and when that tray goes away the rows come.
source "$PEAKWELL_SOURCE_DIR/tests/integration/dns_sd/lib_avahi_sandbox.sh"
sandbox_enter "$@"
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
bin=$PEAKWELL_BIN_DIR
with_tray=388x326
without_tray=388x374  # two rows of 23 and their spacing more
# Row middles in the popover, from its top, with all three groups shown.
share_row=213
quit_row=317

start_avahi
start_desktop  # with trayer (TRAY_PID)
start_mixer 'No Tray Test'
write_settings
start_program
window=$(xdotool search --onlyvisible --name '^Peakwell$' | head -n 1)

open_popover() {  # size
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 60)) click 3
    wait_until has_program_window_sized "$1" || fail "no popover of $1: $(popover_sizes)"
    popover=$(program_window_sized "$1")
    eval "$(xdotool getwindowgeometry --shell "$popover")"
    popover_x=$X popover_y=$Y
    sleep 0.3
}

popover_sizes() {
    local w
    for w in $(xdotool search --onlyvisible --class peakwell 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        printf '%sx%s ' "$WIDTH" "$HEIGHT"
    done
}

# With the tray up, the tray menu has sharing and quitting.
open_popover "$with_tray"
xdotool key Escape
wait_until lacks_program_window_sized "$with_tray" || fail "Escape did not close the popover"

# The tray goes away: the popover takes its rows.
kill -TERM "$TRAY_PID"
wait "$TRAY_PID" || true
open_popover "$without_tray"
keep_screenshot "$popover" tray-gone
xdotool key Escape
wait_until lacks_program_window_sized "$without_tray" || fail "Escape did not close the popover"

# Started on a desktop that never had a tray.
stop_program
start_program_without_tray
window=$(xdotool search --onlyvisible --name '^Peakwell$' | head -n 1)
wait_until meters_green || fail "no levels in the window"
open_popover "$without_tray"
keep_screenshot "$popover" no-tray
xdotool mousemove $((popover_x + 100)) $((popover_y + share_row)) click 1
wait_until lacks_program_window_sized "$without_tray" || fail "choosing sharing did not close the popover"
wait_for_service 'Peakwell' '' >/dev/null || fail "the service did not appear"
frame=$("$bin/peakwell-peer" --once --name Peakwell 2>"$SANDBOX_DIR/peer.log") ||
    fail "peakwell-peer exited with $?: $(cat "$SANDBOX_DIR/peer.log")"
echo "$frame" | grep -qx 'Device: No Tray Test' || fail "not the mixer's device name: $frame"
echo "$frame" | sed -n '/^Input$/,/^Playback$/p' | grep -q '^   1  level -1 dBFS ' || fail "input 1 is not at -1 dBFS"
grep -q '"sharesMobileMeters": true' "$SETTINGS_FILE" || fail "the choice was not stored"

# The check mark shows on the next opening; Quit ends the program.
open_popover "$without_tray"
keep_screenshot "$popover" sharing-on
xdotool mousemove $((popover_x + 100)) $((popover_y + quit_row)) click 1
wait_for_program_exit || fail "Quit did not end the program with status 0"
wait_for_no_service 'Peakwell' || fail "the service outlived the program"
echo PASS
