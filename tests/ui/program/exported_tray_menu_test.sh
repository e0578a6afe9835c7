#!/usr/bin/env bash
# The tray menu read back as a desktop's StatusNotifierItem host reads it
# (the program on X11, a stand-in host on a private session bus): the rows'
# titles and order, each check mark after each toggle, the status line
# following the connection (the stand-in mixer started and stopped), the
# tooltip saying what sharing does while it is on, and "Connection Help"
# opening the help page.
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_status_notifier.bash"
desktop_enter
bin=$PEAKWELL_BIN_DIR

in_session() { "$@"; }

start_display
dbus-daemon --session --nofork --print-address=3 3>"$SANDBOX_DIR/bus.address" >"$SANDBOX_DIR/dbus.log" 2>&1 &
SANDBOX_PIDS+=("$!")
wait_until test -s "$SANDBOX_DIR/bus.address" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$SANDBOX_DIR/bus.address")
export DBUS_SESSION_BUS_ADDRESS
/usr/bin/python3 "$PEAKWELL_SOURCE_DIR/tests/ui/accessibility/status_notifier_host.py" 600 >"$SANDBOX_DIR/host.log" 2>&1 &
SANDBOX_PIDS+=("$!")
wait_until grep -q listening "$SANDBOX_DIR/host.log" || fail "the stand-in host did not start"

write_settings
# Qt's D-Bus library keeps allocations for the life of the process, made
# where no stack can be unwound (it has no frame pointers), so the leak check
# of a sanitizer build cannot tell them from the program's; the program's own
# objects are checked at exit by every other test.
launch_program "LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0"
wait_until item_registered || fail "no item registered: $(cat "$SANDBOX_DIR/peakwell.log")"
wait_until meter_window_shown || fail "no meter window"

# The status line follows the connection.
wait_until status_is 'Waiting for OSC' || fail "status without a mixer: $(item_value "$STATUS_ROW")"
read_item_once
expect_rows 'item["menu"][1:]' "$MENU_ROWS" "the menu's rows"
expect "$STATUS_ROW[\"enabled\"]" False "the status line is not a command"
expect_rows "$OPACITY_ROWS" \
    "30%:False 40%:False 50%:False 60%:False 70%:False 80%:False 90%:False 100%:True" "the opacity rows"
start_mixer 'Exported Menu Test'
wait_until status_is 'Receiving Levels' || fail "status with the mixer sending: $(item_value "$STATUS_ROW")"
kill -TERM "${SANDBOX_PIDS[-1]}"  # the stand-in mixer: no packets at all
for _ in 1 2 3; do
    wait_until status_is 'Waiting for OSC' && break
done
status_is 'Waiting for OSC' || fail "status after the mixer stopped: $(item_value "$STATUS_ROW")"

# Each checkable row, chosen twice: its check mark and what it does.
is_pinned() { grep -q '"pinned": true' "$SETTINGS_FILE"; }
not_pinned() { grep -q '"pinned": false' "$SETTINGS_FILE"; }
live_on() { grep -q '"menuBarShowsLiveMeters": true' "$SETTINGS_FILE"; }
live_off() { grep -q '"menuBarShowsLiveMeters": false' "$SETTINGS_FILE"; }
# While sharing is on, the item's tooltip says what it does on a line of its own.
tooltip() { item_value 'item["toolTip"]["title"]'; }
sharing_on() { grep -q '"sharesMobileMeters": true' "$SETTINGS_FILE" && tooltip | grep -q '^sharing on '; }
sharing_off() { grep -q '"sharesMobileMeters": false' "$SETTINGS_FILE" && ! tooltip | grep -q 'sharing'; }
# label, the state before, what holds after the first choice, after the second
while read -r label before first second; do
    label=${label//_/ }
    after=$([ "$before" = True ] && echo False || echo True)
    read_item_once
    expect_row "$label" "$before"
    choose "$label"
    expect_row "$label" "$after"
    wait_until "$first" || fail "«$label» chosen once: $first does not hold"
    choose "$label"
    expect_row "$label" "$before"
    wait_until "$second" || fail "«$label» chosen again: $second does not hold"
done <<'CASES'
Show_Viewer True meter_window_hidden meter_window_shown
Show_Meters_in_Menu_Bar True live_off live_on
Always_on_Top False is_pinned not_pinned
Share_Meters_with_Mobile False sharing_on sharing_off
CASES

# The opacity rows are a choice of one.
choose 70%
expect_rows "$OPACITY_ROWS" \
    "30%:False 40%:False 50%:False 60%:False 70%:True 80%:False 90%:False 100%:False" "the opacity rows after 70 %"
grep -q '"viewerOpacity": 0.7' "$SETTINGS_FILE" || fail "70 % was not stored"
choose 100%
expect_rows "$OPACITY_ROWS" \
    "30%:False 40%:False 50%:False 60%:False 70%:False 80%:False 90%:False 100%:True" "the opacity rows after 100 %"

# The connection rows open their windows: the settings, and the help page.
read_item click 'Connection Settings…' || fail "could not choose Connection Settings…"
wait_until has_window_titled 'Connection Settings' || fail "no settings window"
xdotool key --window "$(window_titled 'Connection Settings')" Escape
read_item click 'Connection Help' || fail "could not choose Connection Help"
wait_until has_window_titled 'Connect to TotalMix FX' || fail "no help page"

stop_program
echo PASS
