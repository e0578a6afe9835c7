#!/usr/bin/env bash
# A second launch while the program runs is a request to show the meter
# window: the second process ends with status 0 without a receiver of its
# own, and the hidden window of the first comes back. After the first is
# killed outright, its lock and socket left behind, a new launch starts
# normally.
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
desktop_enter
bin=$PEAKWELL_BIN_DIR

start_desktop
start_mixer 'Reopen Test'
write_settings
start_program
first=$PROGRAM_PID
wait_until meters_green || fail "the first program shows no levels"

open_tray_menu
choose_menu_item 1  # Show Viewer: off
wait_until meter_window_hidden || fail "the window did not hide"

status=0
run_second_program || status=$?
[ "$status" = 0 ] || fail "the second launch ended with status $status: $(cat "$SANDBOX_DIR/second.log")"
wait_until meter_window_shown || fail "the hidden window did not come back"
kill -0 "$first" || fail "the first program ended"

# Killed outright: the lock file and the socket stay behind.
kill -9 "$first"
wait "$first" 2>/dev/null || true
ls "$SANDBOX_DIR/runtime" | grep -q . || fail "nothing was left in the runtime folder to recover from"
start_program
wait_until meters_green || fail "the new program receives no levels"
stop_program
echo PASS
