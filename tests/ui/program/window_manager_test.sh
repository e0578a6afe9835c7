#!/usr/bin/env bash
# The meter window under a window manager (openbox, as on a classic X11
# desktop): "Always on Top" reaches the window manager as
# _NET_WM_STATE_ABOVE and leaves it again; a resize the window manager makes
# itself (Alt + right-button drag) is the user's frame, in the horizontal
# maximum as well: the window keeps the new size, the settings record it as
# the user's frame, and the next double clicks go to the maximum and back
# to that frame.
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
desktop_enter
bin=$PEAKWELL_BIN_DIR
popover_size=388x326

start_desktop
openbox --sm-disable >"$SANDBOX_DIR/openbox.log" 2>&1 &
SANDBOX_PIDS+=("$!")
wait_until bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
start_mixer 'Window Manager Test'
write_settings
start_program
window=$(xdotool search --onlyvisible --name '^Peakwell$' | head -n 1)

geometry() {  # sets X Y WIDTH HEIGHT of the meter window
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

above() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above; }

toggle_pin_in_popover() {
    geometry
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 60)) click 3
    wait_until has_program_window_sized "$popover_size" || fail "no popover"
    eval "$(xdotool getwindowgeometry --shell "$(program_window_sized "$popover_size")")"
    xdotool mousemove $((X + 100)) $((Y + 157)) click 1  # Always on Top
    wait_until lacks_program_window_sized "$popover_size" || fail "Always on Top did not close the popover"
}

not_above || fail "the window is above others before it was pinned"
toggle_pin_in_popover
wait_until above || fail "pinning did not reach the window manager: $(xprop -id "$window" _NET_WM_STATE)"
toggle_pin_in_popover
wait_until not_above || fail "unpinning did not reach the window manager"

# Into the horizontal maximum.
geometry
before="${WIDTH}x${HEIGHT}"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
wait_until bash -c "grep -q '\"meterWindowUsesHorizontalMaximum\": true' '$SETTINGS_FILE'" ||
    fail "a double click did not enter the horizontal maximum"
sleep 0.5
geometry
maximum="${WIDTH}x${HEIGHT}"
echo "own frame $before, horizontal maximum $maximum"

# The window manager's own resize, from the bottom-right corner.
xdotool mousemove $((X + WIDTH - 20)) $((Y + HEIGHT - 20))
xdotool keydown alt mousedown 3
sleep 0.2
xdotool mousemove_relative -- -60 -20
sleep 0.2
xdotool mousemove_relative -- -10 -5
sleep 0.3
xdotool mouseup 3 keyup alt
sleep 1
geometry
resized="${WIDTH}x${HEIGHT}"
echo "after the window manager's resize: $resized at $X,$Y"
[ "$resized" != "$maximum" ] || fail "the window snapped back to the horizontal maximum"
grep -q '"meterWindowUsesHorizontalMaximum": false' "$SETTINGS_FILE" ||
    fail "the window manager's resize did not end the horizontal maximum"
grep -q "\"meterWindowConfiguredFrame\": \"{{[0-9.-]*, [0-9.-]*}, {$WIDTH, $HEIGHT}}\"" "$SETTINGS_FILE" ||
    fail "the new size is not the user's frame: $(grep meterWindowConfiguredFrame "$SETTINGS_FILE")"

# Double clicks: to the maximum and back to the frame the window manager made.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
sleep 0.8
geometry
[ "${WIDTH}x${HEIGHT}" = "$maximum" ] || fail "a double click did not go to the maximum: ${WIDTH}x${HEIGHT}"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
sleep 0.8
geometry
[ "${WIDTH}x${HEIGHT}" = "$resized" ] || fail "the next double click did not return to $resized: ${WIDTH}x${HEIGHT}"
stop_program
echo PASS
