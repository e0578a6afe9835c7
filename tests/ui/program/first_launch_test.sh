#!/usr/bin/env bash
# The first launch opens the connection help once, in the user's language;
# every later launch opens nothing but the meter window.
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
desktop_enter
bin=$PEAKWELL_BIN_DIR
help_title='Mit TotalMix FX verbinden'

start_desktop
start_mixer 'First Launch Test'
write_settings first-launch
start_program LANGUAGE=de LANG=de_DE.UTF-8
wait_until has_window_titled "$help_title" ||
    fail "no help window titled \"$help_title\""
grep -q '"hasShownConnectionHelp": true' "$SETTINGS_FILE" || fail "the first launch was not recorded"
stop_program

start_program LANGUAGE=de LANG=de_DE.UTF-8
wait_until meters_green || fail "no levels at the second launch"
sleep 1
[ -z "$(window_titled "$help_title")" ] || fail "the help opened again"
[ "$(xdotool search --onlyvisible --class peakwell | wc -l)" -eq 2 ] || fail "more than the meter window and the tray icon"
stop_program
echo PASS
