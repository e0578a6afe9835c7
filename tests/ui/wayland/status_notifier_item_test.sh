#!/usr/bin/env bash
# The program on a Wayland desktop whose tray is a StatusNotifierItem host
# (headless sway, swaybar), read as the host reads it over the session bus:
# the registered item, the image sizes offered, the tooltip with the status
# line, the exported menu's rows (titles, order, check marks, the opacity as
# rows) and a row chosen through the menu protocol; the item's Activate shows
# and hides the window, its ContextMenu opens no window of the program's own;
# the screen shows the window's levels and the live image in the bar.
source "$PEAKWELL_SOURCE_DIR/tests/ui/wayland/lib_wayland.bash"
wayland_enter "$@"

start_wayland_desktop
start_mixer 'Wayland Test'
write_settings
start_wayland_program

wait_until status_is 'Receiving Levels' || fail "the status line does not say levels arrive: $(item_value "$STATUS_ROW")"
read_item_once

# One item, every size a host draws at (Qt leaves out those above 64 pixels
# on a screen of scale 1), the status in the tooltip.
expect 'len(item["items"])' 1 "registered items"
expect 'item["iconSizes"]' '[[16, 16], [22, 22], [24, 24], [32, 32], [44, 44], [48, 48], [64, 64]]' \
    "image sizes offered"
# Qt hands the whole tooltip over as its title; it follows the status at most a second late.
status=$(value "$STATUS_ROW[\"label\"]")
tooltip_follows() { [ "$(item_value 'repr(item["toolTip"]["title"] + "|" + item["toolTip"]["text"])')" = "'Peakwell\\n$status|'" ]; }
wait_until tooltip_follows || fail "the tooltip does not carry the status «$status»: $(item_value 'item["toolTip"]')"
expect 'item["itemIsMenu"]' False "whether the item is only a menu"

# The rows a host shows, in order, with their check marks.
expect_rows 'item["menu"][1:]' "$MENU_ROWS" "the menu"
expect "$STATUS_ROW[\"enabled\"]" False "the status line is not a command"
expect_rows "$OPACITY_ROWS" \
    "30%:False 40%:False 50%:False 60%:False 70%:False 80%:False 90%:False 100%:True" "the opacity rows"

# Rows chosen as a host's menu chooses them ("clicked"), read back.
choose 'Always on Top'
expect_row 'Always on Top' True
grep -q '"pinned": true' "$SETTINGS_FILE" || fail "pinning was not stored"
choose '50%'
expect_rows "$OPACITY_ROWS" \
    "30%:False 40%:False 50%:True 60%:False 70%:False 80%:False 90%:False 100%:False" "the opacity rows after 50 %"
grep -q '"viewerOpacity": 0.5' "$SETTINGS_FILE" || fail "50 % was not stored"
choose '100%'
choose 'Always on Top'
expect_row 'Always on Top' False

# The screen: the window's green levels, and the live image in the bar.
screen_shot "$SANDBOX_DIR/screen.png" || fail "grim took no screenshot"
keep_file() { [ -z "${PEAKWELL_TEST_ARTIFACTS:-}" ] || { mkdir -p "$PEAKWELL_TEST_ARTIFACTS"; cp "$1" "$PEAKWELL_TEST_ARTIFACTS/$2"; }; }
keep_file "$SANDBOX_DIR/screen.png" wayland-screen.png
read -r _ x y width height < <(program_windows | grep '^Peakwell ')
greens=$(image_colour_pixels "$SANDBOX_DIR/screen.png" '#1cc75e' 3 "${width}x${height}+${x}+${y}")
[ "$greens" -ge 20 ] || fail "no green levels in the window ($greens pixels)"
# The tray sits at the bar's right end.
tray_greens=$(image_colour_pixels "$SANDBOX_DIR/screen.png" '#21bd59' 12 120x26+1160+0)
[ "$tray_greens" -ge 10 ] || fail "no live meters in the bar's tray ($tray_greens pixels)"
echo "green pixels: window $greens, tray $tray_greens"

# A left click (Activate) hides the window and shows it again.
read_item activate 1270 13 || fail "Activate failed"
wait_until wayland_window_hidden || fail "Activate did not hide the window"
read_item activate 1270 13 || fail "Activate failed"
wait_until wayland_window_shown || fail "Activate did not show the window again"

# A right click the host hands over (ContextMenu) opens no window: the
# host draws the exported menu.
before=$(program_windows | wc -l)
read_item context-menu 1270 13 || fail "ContextMenu failed"
sleep 1
after=$(program_windows | wc -l)
[ "$after" = "$before" ] || fail "ContextMenu opened a window of its own: $(program_windows)"

stop_program
echo PASS
