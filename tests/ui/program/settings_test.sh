#!/usr/bin/env bash
# The connection settings from the tray menu, by keyboard: a new receive
# port applied restarts the receiver there (the stand-in mixer sending to
# it is seen in the window, and nothing is seen before), and "Copy" puts
# the OSC message samples on the clipboard as plain text.
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
desktop_enter
bin=$PEAKWELL_BIN_DIR

start_desktop
new_port=$(free_udp_port)
while [ "$new_port" = "$LISTEN_PORT" ] || [ "$new_port" = "$MIXER_PORT" ]; do new_port=$(free_udp_port); done
write_settings
# The mixer sends to the port the program will be given, not to the stored one.
stored_port=$LISTEN_PORT
LISTEN_PORT=$new_port
start_mixer 'Settings Test'
LISTEN_PORT=$stored_port

start_program
sleep 1
meters_green && fail "levels arrived on a port nobody sends to"

open_tray_menu
choose_menu_item 6  # Connection Settings…
wait_until has_window_titled 'Connection Settings' ||
    fail "no settings window"
settings=$(window_titled 'Connection Settings')
# Beside the meter window, which it would cover in the middle of the screen.
xdotool windowmove --sync "$settings" 0 290
xdotool windowfocus --sync "$settings"
# Host, then the receive port: replaced, and applied with Return.
xdotool key Tab ctrl+a
xdotool type --delay 20 "$new_port"
xdotool key Return
wait_until meters_green || fail "no levels after applying port $new_port"
grep -q "\"totalMixListenPort\": \"$new_port\"" "$SETTINGS_FILE" || fail "the new port was not stored"

# Copy: the fifth stop of the tab order from the first field.
xdotool windowfocus --sync "$settings"
xdotool key shift+Tab
for _ in 1 2 3 4; do xdotool key Tab; done
xdotool key space
wait_until bash -c 'xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null | grep -q "^/"' ||
    fail "the samples did not reach the clipboard"
copied=$(xclip -o -selection clipboard -t UTF8_STRING)
echo "$copied" | head -n 4
echo "$copied" | head -n 1 | grep -Eq '^OSC packets [0-9]+ · Ignored [0-9]+$' || fail "the first line is not the count"
echo "$copied" | grep -Eq '^/level/' || fail "no level message among the samples"
xclip -o -selection clipboard -t TARGETS | grep -qx 'text/html' && fail "the clipboard holds more than plain text"
stop_program
echo PASS
