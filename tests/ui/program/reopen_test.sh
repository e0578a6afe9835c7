#!/usr/bin/env bash
# Every way of hiding the meter window against every way of bringing it
# back. Hidden by the close shortcut (sent the way tools send it: to the
# window, so that a key left held would repeat it), by the window menu's
# "Close Window" or by the tray menu's "Show Viewer"; brought back by a
# second launch (what the launcher entry runs: its status is 0 and it has
# no receiver of its own) or by "Show Viewer", and it stays. On a desktop
# without a tray the same with the second launch. After the program is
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

meter_window() { xdotool search --onlyvisible --name '^Peakwell$' | head -n 1; }

# Right click in the window, then a row of its menu (y from the menu's top).
choose_in_window_menu() {  # menu size, row y
    eval "$(xdotool getwindowgeometry --shell "$(meter_window)")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 60)) click 3
    wait_until has_program_window_sized "$1" || fail "no window menu of $1"
    eval "$(xdotool getwindowgeometry --shell "$(program_window_sized "$1")")"
    xdotool mousemove $((X + 100)) $((Y + $2)) click 1
}

hide_by() {  # way
    case $1 in
        shortcut) xdotool key --window "$(meter_window)" ctrl+w ;;
        window-menu) choose_in_window_menu "$popover_size" "$close_row" ;;
        tray) open_tray_menu; choose_menu_item 1 ;;  # Show Viewer: off
    esac
    wait_until meter_window_hidden || fail "hiding by $1 left the window shown"
}

show_by() {  # way
    case $1 in
        launch)
            local status=0
            run_second_program || status=$?
            [ "$status" = 0 ] || fail "the second launch ended with status $status: $(cat "$SANDBOX_DIR/second.log")"
            ;;
        tray) open_tray_menu; choose_menu_item 1 ;;  # Show Viewer: on
    esac
    wait_until meter_window_shown || fail "$2, then $1: the hidden window did not come back"
    sleep 1
    meter_window_shown || fail "$2, then $1: the window came back and went away again"
}

try_every_way() {  # hiding ways..., "--", showing ways...
    local hides=() shows=() hide show
    while [ "$1" != -- ]; do hides+=("$1"); shift; done
    shift
    shows=("$@")
    for hide in "${hides[@]}"; do
        for show in "${shows[@]}"; do
            hide_by "$hide"
            show_by "$show" "$hide"
            echo "hidden by $hide, back by $show"
        done
    done
}

popover_size=388x326 close_row=269
try_every_way shortcut window-menu tray -- launch tray
kill -0 "$first" || fail "the first program ended"

# The tray goes away (as on a desktop without one): the window menu has two
# rows more, and a second launch is the way back.
kill "$TRAY_PID"
wait_until bash -c '[ -z "$(xdotool search --class trayer 2>/dev/null)" ]' || true
popover_size=388x374 close_row=293
try_every_way shortcut window-menu -- launch

# Killed outright: the lock file and the socket stay behind.
kill -9 "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
ls "$SANDBOX_DIR/runtime" | grep -q . || fail "nothing was left in the runtime folder to recover from"
start_program_without_tray
wait_until meters_green || fail "the new program receives no levels"
stop_program
echo PASS
