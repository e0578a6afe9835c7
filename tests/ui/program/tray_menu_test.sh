#!/usr/bin/env bash
# The tray menu's own settings, by keyboard and pointer: "Show Meters in
# Menu Bar" off brings the icon back and stays off after a restart; "Always
# on Top" is stored; the "Viewer Opacity" submenu's slider sets the meter
# window's opacity while dragging and "Reset to 100%" makes it opaque again;
# "Quit" ends the program with status 0.
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
desktop_enter
bin=$PEAKWELL_BIN_DIR

start_desktop
start_mixer 'Tray Test'
write_settings
start_program
wait_until tray_green || fail "no live meters in the tray"

open_tray_menu
choose_menu_item 2  # Show Meters in Menu Bar: off
wait_until tray_not_green ||
    fail "the live meters stayed"
grep -q '"menuBarShowsLiveMeters": false' "$SETTINGS_FILE" || fail "the choice was not stored"

open_tray_menu
choose_menu_item 3  # Always on Top
grep -q '"pinned": true' "$SETTINGS_FILE" || fail "pinning was not stored"

# The opacity submenu: the slider's handle sits at the right end (100 %).
window=$(xdotool search --onlyvisible --name '^Peakwell$' | head -n 1)
open_tray_menu
for _ in 1 2 3 4; do xdotool key Down; done
xdotool key Right
wait_until bash -c '[ -n "$(for w in $(xdotool search --onlyvisible --class peakwell); do xdotool getwindowgeometry "$w"; done | grep -x "  Geometry: 220x100")" ]' ||
    fail "the opacity submenu did not open"
for w in $(xdotool search --onlyvisible --class peakwell); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" = 220 ] && [ "$HEIGHT" = 100 ] && break
done
xdotool mousemove $((X + 202)) $((Y + 53)) mousedown 1
xdotool mousemove $((X + 150)) $((Y + 53))
sleep 0.2
halfway=$(xprop -id "$window" _NET_WM_WINDOW_OPACITY | awk '{print $3}')
xdotool mousemove $((X + 2)) $((Y + 53)) mouseup 1
sleep 0.3
opacity=$(xprop -id "$window" _NET_WM_WINDOW_OPACITY | awk '{print $3}')
echo "opacity while dragging: $halfway, at the left end: $opacity (of 4294967295)"
[ -n "$halfway" ] && [ "$halfway" -gt 1288490189 ] && [ "$halfway" -lt 4294967295 ] ||
    fail "the window did not follow the slider while dragging"
[ "$opacity" = 1288490189 ] || fail "the left end is not 30 %"
grep -q '"viewerOpacity": 0.3' "$SETTINGS_FILE" || fail "30 % was not stored"
xdotool mousemove $((X + 166)) $((Y + 80)) click 1  # Reset to 100%
sleep 0.3
opacity=$(xprop -id "$window" _NET_WM_WINDOW_OPACITY | awk '{print $3}')
[ -z "$opacity" ] || [ "$opacity" = 4294967295 ] || fail "Reset left the opacity at $opacity"
xdotool key Escape Escape
sleep 0.3

open_tray_menu
choose_menu_item 8  # Quit
wait_for_program_exit || fail "Quit did not end the program with status 0"

start_program
sleep 2
tray_green && fail "the live meters came back after a restart"
[ "$(colour_pixels "$(tray_icon)" '#000000')" -ge 30 ] || fail "no icon in the tray"
stop_program
echo PASS
