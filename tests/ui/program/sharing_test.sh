#!/usr/bin/env bash
# Sharing from the tray menu, end to end, in a private network namespace
# with an avahi-daemon restricted to lo: "Share Meters with Mobile" on makes
# the service appear and peakwell-peer read the mixer's meters through it;
# off withdraws it; the choice is kept, so after a restart sharing is on
# again by itself; Quit ends the program with status 0.
source "$PEAKWELL_SOURCE_DIR/tests/integration/dns_sd/lib_avahi_sandbox.sh"
sandbox_enter "$@"
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
bin=$PEAKWELL_BIN_DIR

start_avahi
start_desktop
start_mixer 'Sharing Test'
write_settings

start_program
open_tray_menu
choose_menu_item 5  # Share Meters with Mobile
wait_for_service 'Peakwell' '' >/dev/null || fail "the service did not appear"

frame=$("$bin/peakwell-peer" --once --name Peakwell 2>"$SANDBOX_DIR/peer.log") ||
    fail "peakwell-peer exited with $?: $(cat "$SANDBOX_DIR/peer.log")"
echo "$frame"
echo "$frame" | grep -qx 'Device: Sharing Test' || fail "not the mixer's device name"
# The stand-in mixer's fixed levels: input 1 at -1 dBFS, playback 1 at -21, output 1 at -41.
echo "$frame" | sed -n '/^Input$/,/^Playback$/p' | grep -q '^   1  level -1 dBFS ' || fail "input 1 is not at -1 dBFS"
echo "$frame" | sed -n '/^Playback$/,/^Output$/p' | grep -q '^   1  level -21 dBFS ' || fail "playback 1 is not at -21 dBFS"
echo "$frame" | sed -n '/^Output$/,$p' | grep -q '^   1  level -41 dBFS ' || fail "output 1 is not at -41 dBFS"

open_tray_menu
choose_menu_item 5
wait_for_no_service 'Peakwell' || fail "switching sharing off did not withdraw the service"

open_tray_menu
choose_menu_item 5
wait_for_service 'Peakwell' '' >/dev/null || fail "the service did not come back"
open_tray_menu
choose_menu_item 8  # Quit
wait_for_program_exit || fail "Quit did not end the program with status 0"
grep -q '"sharesMobileMeters": true' "$SETTINGS_FILE" || fail "the choice was not stored: $(cat "$SETTINGS_FILE")"
wait_for_no_service 'Peakwell' || fail "the service outlived the program"

# Started again, it shares at once.
start_program
wait_for_service 'Peakwell' '' >/dev/null || fail "sharing was not on again after a restart"
"$bin/peakwell-peer" --once --name Peakwell >/dev/null 2>"$SANDBOX_DIR/peer.log" ||
    fail "no frame after the restart: $(cat "$SANDBOX_DIR/peer.log")"
stop_program
echo PASS
