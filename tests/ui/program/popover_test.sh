#!/usr/bin/env bash
# The meter window's context popover in the running program, with the
# pointer: a right click over the playback meters opens it on the playback
# page with the current count checked in the middle of the list; resting on
# a row opens its page, passing over one does not; choosing 1–8 selects 8
# playback channels and closes it; Escape closes it; visibility rows toggle
# a group and leave it open; "Always on Top" toggles pinning and closes it.
# It opens beside the click, its middle level with it, the shown page's row
# highlighted; a click outside it closes it.
source "$PEAKWELL_SOURCE_DIR/tests/ui/program/lib_desktop.bash"
desktop_enter
bin=$PEAKWELL_BIN_DIR
popover_size=388x326
row_pitch=24  # a row of 23 and its spacing of 1

start_desktop
start_mixer 'Popover Test'
write_settings
python3 - "$SETTINGS_FILE" <<'PY'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
settings.update({"channels.Input": 24, "channels.Playback": 12, "channels.Output": 2})
json.dump(settings, open(path, "w"), indent=2)
PY
start_program
window=$(xdotool search --onlyvisible --name '^Peakwell$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
meter_x=$X meter_y=$Y meter_width=$WIDTH

# Where the page's check mark stands (y from the popover's top), or nothing.
check_mark_y() {
    window_shot "$popover" "$SANDBOX_DIR/popover.png" || return 0
    # The check column of the page, below its title: the mark is its only bright shape.
    local box
    box=$(convert "$SANDBOX_DIR/popover.png" -crop 16x250+226+66 +repage -colorspace gray -threshold 60% \
        -format '%@' info:)
    case $box in
        0x0*|"") return 0 ;;
    esac
    local height=${box#*x}; height=${height%%+*}
    local top=${box##*+}
    echo $((66 + top + height / 2))
}

open_popover() {  # x y on the screen
    xdotool mousemove "$1" "$2" click 3
    wait_until has_program_window_sized "$popover_size" || fail "no popover"
    popover=$(program_window_sized "$popover_size")
    eval "$(xdotool getwindowgeometry --shell "$popover")"
    popover_x=$X popover_y=$Y
    sleep 0.3
}

hover_row() {  # y in the popover's left column
    xdotool mousemove $((popover_x + 100)) $((popover_y + $1))
}

# Brightness (0 … 255) of the popover's left column beside a row's title,
# where only the row's highlight can be (y from the popover's top).
row_background() {  # y
    convert "$SANDBOX_DIR/popover.png" -crop 8x8+160+$(($1 - 4)) +repage -colorspace gray \
        -format '%[fx:int(255*mean)]' info:
}

# Over the playback meters: the middle third of the side-by-side window.
click_x=$((meter_x + meter_width / 2)) click_y=$((meter_y + 60))
open_popover "$click_x" "$click_y"
keep_screenshot "$popover" playback-page
echo "clicked at $click_x,$click_y; popover at $popover_x,$popover_y"
[ "$popover_x" = $((click_x + 1)) ] && [ "$popover_y" = $((click_y - ${popover_size#*x} / 2)) ] ||
    fail "the popover is not beside the click with its middle level with it"
window_shot "$popover" "$SANDBOX_DIR/popover.png"
input_row=$(row_background 53) playback_row=$(row_background 77) output_row=$(row_background 101)
echo "left column beside the titles: input $input_row, playback $playback_row, output $output_row"
[ "$playback_row" -ge $((input_row + 12)) ] && [ "$playback_row" -ge $((output_row + 12)) ] ||
    fail "the playback row is not the highlighted one"
playback_check=$(check_mark_y)
echo "playback page: check mark at y $playback_check"
[ -n "$playback_check" ] || fail "no checked row on the playback page"
# 1–12 of 24 rows: scrolled so that the row is in the middle of the list (66 … 320).
[ "$playback_check" -gt 150 ] && [ "$playback_check" -lt 240 ] || fail "1–12 is not in the middle of the list"

# Resting on "Input Channels" opens the input page, where 1–24 is last.
hover_row 53
sleep 0.5
input_check=$(check_mark_y)
echo "input page: check mark at y $input_check"
[ -n "$input_check" ] && [ "$input_check" -gt 280 ] || fail "resting on Input Channels did not open its page"
# Passing over "Output Channels" on the way to "Always on Top" opens nothing.
hover_row 101
hover_row 157
sleep 0.5
[ "$(check_mark_y)" = "$input_check" ] || fail "passing over Output Channels changed the page"

# Back to playback; choosing 1–8, four rows above 1–12.
hover_row 77
sleep 0.5
[ "$(check_mark_y)" = "$playback_check" ] || fail "the playback page did not come back"
xdotool mousemove $((popover_x + 290)) $((popover_y + playback_check - 4 * row_pitch)) click 1
wait_until lacks_program_window_sized "$popover_size" || fail "choosing a count did not close the popover"
grep -q '"channels.Playback": 8' "$SETTINGS_FILE" || fail "8 playback channels were not selected"

# Escape closes it.
open_popover $((meter_x + meter_width / 2)) $((meter_y + 60))
xdotool key Escape
wait_until lacks_program_window_sized "$popover_size" || fail "Escape did not close the popover"

# A click outside it, on the desktop, closes it and nothing else.
open_popover $((meter_x + meter_width / 2)) $((meter_y + 60))
xdotool mousemove 5 790 click 1
wait_until lacks_program_window_sized "$popover_size" || fail "a click outside did not close the popover"
meter_window_shown || fail "the click outside the popover hid the window"

# "View Channels": its rows toggle a group and the popover stays.
open_popover $((meter_x + 40)) $((meter_y + 60))
hover_row 133
sleep 0.5
keep_screenshot "$popover" visibility-page
xdotool mousemove $((popover_x + 290)) $((popover_y + 121)) click 1  # Output
sleep 0.5
grep -A4 '"visibleChannelGroups"' "$SETTINGS_FILE" | grep -q Output && fail "Output is still visible"
has_program_window_sized "$popover_size" || fail "a visibility row closed the popover"

# "Always on Top" pins the window and closes the popover; with Output
# hidden its row moved up by one.
hover_row $((157 - row_pitch))
xdotool click 1
wait_until lacks_program_window_sized "$popover_size" || fail "Always on Top did not close the popover"
grep -q '"pinned": true' "$SETTINGS_FILE" || fail "the window was not pinned"
stop_program
echo PASS
