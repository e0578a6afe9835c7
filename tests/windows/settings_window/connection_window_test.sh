#!/usr/bin/env bash
# The connection window under Wine, on an X display of its own (Xvfb),
# opened by its host program over a settings file in this test's folder:
#   - the settings page opens (found by its title), Tab moves from the host
#     to the receive port (selecting what is there), a new port is typed and
#     Return applies it: the settings file holds the new port;
#   - Escape closes the window (the host ends when it is hidden);
#   - with OSC samples shown, their Copy button puts them on the clipboard
#     (Wine hands Windows' clipboard to X's, where xclip reads it);
#   - the help page opens in the language the settings name, titled in that
#     language, and each page is photographed (PEAKWELL_SCREENSHOT_DIR);
#   - each page's window has the content size the core gives it;
#   - the language picker, reached with Tab, changes the help's language
#     from the keyboard and stores it.
#
#   connection_window_test.sh HOST.exe
set -uo pipefail

host=$1
screenshots=${PEAKWELL_SCREENSHOT_DIR:-}
work=$(mktemp -d)
children=()
cleanup() {
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    # The prefix's own server and services, with the display they used.
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display of our own; Xvfb names a free one.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
children+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# A Wine prefix of this test's own (made once, kept in the build folder):
# the shared one's desktop process may have started without a display, and
# a window made through it would have no X11 driver.
export WINEPREFIX=${PEAKWELL_WINDOW_TEST_PREFIX:?}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$work/wineboot.log" 2>&1 || { echo "FAIL: no Wine prefix: $(tail -5 "$work/wineboot.log")"; exit 1; }
fi

source "$(dirname "${BASH_SOURCE[0]}")/../lib_wait.bash"

# The X window shown with exactly this title, once it is mapped.
window_titled() {  # title
    local id
    for _ in $(seq 1 300); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

# Starts the host on PAGE over FILE; its output goes to FILE.out.
start_host() {  # file page [samples]
    wine "$host" "$(winepath -w "$1")" "${@:2}" >"$1.out" 2>&1 &
    host_pid=$!
    children+=("$host_pid")
}

# Escape, then the host must end by itself, having hidden the window.
close_with_escape() {  # window name
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key Escape
    for _ in $(seq 1 100); do
        kill -0 "$host_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$host_pid" 2>/dev/null; then
        fail "$2: Escape did not close the window"
        kill "$host_pid" 2>/dev/null
    fi
    wait "$host_pid" 2>/dev/null
}

# The window's client area (Wine's X window, without a window manager) is
# the content size the core gives the page, at 96 DPI.
check_size() {  # window host-output name
    local expected actual
    expected=$(tr -d '\r' <"$2" | sed -n 's/^content: //p' | head -n 1)
    actual=$(xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: //p')
    [ -n "$expected" ] && [ "$actual" = "$expected" ] || fail "$3 is $actual, the core says ${expected:-nothing}"
}

photograph() {  # window name
    [ -n "$screenshots" ] || return 0
    mkdir -p "$screenshots"
    import -window "$1" "$screenshots/$2.png" || fail "no screenshot of $2"
}

# ---- the settings page: a new port, Return, Escape -------------------------
settings="$work/defaults.json"
start_host "$settings" settings
if window=$(window_titled "Connection Settings"); then
    photograph "$window" windows-connection-settings
    check_size "$window" "$settings.out" "the settings page"
    xdotool windowfocus --sync "$window"
    # The host field has the focus; Tab selects the whole receive port.
    xdotool key Tab
    xdotool type --delay 30 9123
    xdotool key Return
    wait_for_line "$settings.out" '^applied: ' || fail "Return applied nothing: $(cat "$settings.out")"
    grep -q '"totalMixListenPort": "9123"' "$settings" 2>/dev/null ||
        fail "the settings file has no new port: $(cat "$settings" 2>/dev/null)"
    # Wine ends the host's lines with CR LF.
    tr -d '\r' <"$settings.out" | grep -qx 'applied: 9123' || fail "the port applied is not the one typed: $(cat "$settings.out")"
    close_with_escape "$window" "the settings page"
else
    fail "the settings page did not open: $(cat "$settings.out")"
fi

# ---- the samples' Copy button --------------------------------------------------
samples_file="$work/samples.json"
samples=$'/1/busInput 1.0\n/1/trackname1 "AN 1"'
start_host "$samples_file" settings "$samples"
if window=$(window_titled "Connection Settings"); then
    sleep 1
    photograph "$window" windows-connection-settings-samples
    xdotool windowfocus --sync "$window"
    # From the host field past the other three fields to Copy.
    xdotool key Tab Tab Tab Tab space
    copied=""
    for _ in $(seq 1 50); do
        copied=$(xclip -selection clipboard -o 2>/dev/null | tr -d '\r')
        [ "$copied" = "$samples" ] && break
        sleep 0.1
    done
    [ "$copied" = "$samples" ] || fail "Copy put '$copied' on the clipboard, not the samples"
    close_with_escape "$window" "the settings page with samples"
else
    fail "the settings page with samples did not open: $(cat "$samples_file.out")"
fi

# ---- the help page in the language of the settings --------------------------
# language code | the help's title in it | the next language in the picker
while IFS='|' read -r language title next; do
    file="$work/help-$language.json"
    echo "{\"connectionHelpLanguage\": \"$language\"}" >"$file"
    start_host "$file" help
    if window=$(window_titled "$title"); then
        # The controls are drawn a moment after the window maps.
        sleep 1
        photograph "$window" "windows-connection-help-$language"
        check_size "$window" "$file.out" "the help page ($language)"
        # From Done, Tab comes round to the picker; Down picks the next
        # language, which is stored at once and retitles the page.
        xdotool windowfocus --sync "$window"
        xdotool key Tab Down
        wait_for_line "$file" "\"connectionHelpLanguage\": \"$next\"" ||
            fail "picking the language after $language stored $(cat "$file")"
        titles=$(tr -d '\r' <"$file.out" | grep -c '^title: ')
        [ "$titles" -ge 2 ] || fail "the page kept its title after the language after $language was picked"
        close_with_escape "$window" "the help page ($language)"
    else
        fail "no help page titled '$title': $(cat "$file.out")"
        kill "$host_pid" 2>/dev/null
    fi
done <<'LANGUAGES'
en|Connect to TotalMix FX|zh-Hans
ja|TotalMix FX に接続|ko
LANGUAGES

[ "$failures" -eq 0 ] || exit 1
echo "all passed"
