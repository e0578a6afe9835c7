#!/usr/bin/env python3
"""The notification-area icon and the menus of the Windows front end, for real:
Wine on Xvfb, with trayer as the XEmbed tray Wine docks its icons in.

The test host (tray_test_host.exe) shows the icon over canned levels; the
test finds the docked icon with xdotool, compares its pixels on the screen
with the image the host handed the shell, opens the menus with the mouse and
the keyboard, reads each menu's rows as the system holds them (the host
writes them once the menu is on the screen), chooses rows and reads the
settings file. Every process it starts is stopped by its own id; the Wine
prefix is its own, so is its wine server, stopped at the end.

    tray_test.py --host EXE --prefix DIR [--display :N] [--screenshots DIR]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The live meters' green and the application icon's tile, as the core has them.
GREEN = (round(0.13 * 255), round(0.74 * 255), round(0.35 * 255))
TILE = (round(0.085 * 255), round(0.095 * 255), round(0.105 * 255))

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, flush=True)


def wait_for(what, predicate, seconds=30.0):
    """Polls until `predicate` gives a true value, or None after `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)
    return None


class Session:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.out = os.path.join(work, "out")
        self.settings = os.path.join(work, "defaults.json")
        self.children = []
        self.env = dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix))
        self.env.setdefault("WINEDEBUG", "-all")

    # ---- processes ----
    def start(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, **kwargs)
        self.children.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.children):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        # The prefix's own server, with Wine's services and the tray it ran.
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start_display(self):
        if self.args.display:
            display = self.args.display
            self.start(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            # A display number no other test here takes (theirs are small):
            # the first free one from 140, Xvfb refusing one that is in use.
            for number in range(140, 200):
                if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                    continue
                server = self.start(["Xvfb", f":{number}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(0.5)
                if server.poll() is None:
                    display = f":{number}"
                    break
            else:
                fail("no free display")
                return
        self.env["DISPLAY"] = display
        wait_for("the display", lambda: subprocess.run(["xdotool", "getmouselocation"], env=self.env,
                                                       capture_output=True).returncode == 0)
        # An XEmbed tray along the top edge.
        log = open(os.path.join(self.work, "trayer.log"), "w")
        # Of a fixed width: Wine places a window of its own over the tray's
        # panel where the panel first appeared, and does not always follow
        # a panel that grows as the icon docks (the icon then stays unpainted).
        trayer = self.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                             "24", "--height", "24", "--transparent", "false", "--SetDockType", "true"], stdout=log,
                            stderr=subprocess.STDOUT)
        if not wait_for("trayer", lambda: self.xdotool("search", "--classname", "^panel$")):
            with open(os.path.join(self.work, "trayer.log")) as said:
                print(f"trayer ({trayer.poll()}) said: {said.read()}")
        # Its panel appears a moment before it takes the tray's selection.
        time.sleep(1)

    def start_wine(self):
        # A server left from another run would keep Wine's tray on its display.
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(os.path.join(self.env["WINEPREFIX"], "system.reg")):
            subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=240)

    def start_host(self, *extra):
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        log = open(os.path.join(self.work, "host.log"), "w")
        host = self.start(["wine", self.args.host, "--settings", "Z:" + self.settings, "--out", "Z:" + self.out,
                           *extra], stdout=log, stderr=subprocess.STDOUT)
        if not wait_for("the icon in the notification area", lambda: self.state().get("added") == "1", 60):
            with open(os.path.join(self.work, "host.log")) as said:
                print("the host said: " + said.read())
            return None
        return host

    # ---- what the host and the settings say ----
    def state(self):
        try:
            with open(os.path.join(self.out, "state")) as file:
                return dict(line.split(" ", 1) for line in file.read().splitlines() if " " in line)
        except OSError:
            return {}

    def icon(self):
        """The image handed to the shell: rows of (alpha, red, green, blue), premultiplied."""
        try:
            with open(os.path.join(self.out, "icon.txt")) as file:
                lines = file.read().splitlines()
        except OSError:
            return []
        rows = []
        for line in lines[1:]:
            rows.append([(int(w[0:2], 16), int(w[2:4], 16), int(w[4:6], 16), int(w[6:8], 16)) for w in line.split()])
        return rows

    def settings_file(self):
        try:
            with open(self.settings) as file:
                return json.load(file)
        except (OSError, ValueError):
            return {}

    def menu_rows(self):
        """The menu last shown: (depth, checked, enabled, kind, title, rect)."""
        with open(os.path.join(self.out, "menu.txt"), encoding="utf-8") as file:
            rows = []
            for line in file.read().splitlines():
                depth, checked, enabled, kind, title, rect = line.split("\t")
                place = tuple(int(v) for v in rect.split(",")) if rect else None
                rows.append((int(depth), checked == "checked", enabled == "enabled", kind, title, place))
            return rows

    # ---- the screen ----
    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return result.stdout.split() if result.returncode == 0 else []

    def geometry(self, window):
        result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                                capture_output=True, text=True)
        values = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
        return tuple(int(values.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def docked_icon(self):
        """The geometry of Wine's icon window inside trayer's panel, or None.
        (Wine keeps a sliver of a window of its own at the panel's edge too:
        the icon's is the largest.)"""
        panels = [self.geometry(w) for w in self.xdotool("search", "--classname", "^panel$")]
        inside = []
        for window in self.xdotool("search", "--classname", "^explorer.exe$"):
            x, y, width, height = self.geometry(window)
            for px, py, pw, ph in panels:
                if width > 1 and px <= x and x + width <= px + pw and py <= y and y + height <= py + ph:
                    inside.append((width * height, (x, y, width, height)))
        return max(inside)[1] if inside else None

    def screen(self, x, y, width, height):
        """The screen's pixels in a rectangle, as rows of (red, green, blue)."""
        shot = os.path.join(self.work, "screen.png")
        subprocess.run(["import", "-window", "root", shot], env=self.env, check=True)
        ppm = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "ppm:-"],
                             capture_output=True, check=True).stdout
        # P6 header: magic, width, height, maximum, then the bytes.
        fields = ppm.split(maxsplit=4)
        data = fields[4]
        return [[tuple(data[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)]
                for r in range(height)]

    def keep_screenshot(self, name, x, y, width, height, scale=1):
        """Keeps a part of the screen (enlarged `scale` times, pixels kept sharp)."""
        if not self.args.screenshots:
            return
        os.makedirs(self.args.screenshots, exist_ok=True)
        shot = os.path.join(self.work, "keep.png")
        subprocess.run(["import", "-window", "root", shot], env=self.env, check=True)
        subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-scale",
                        f"{scale * 100}%", os.path.join(self.args.screenshots, name)], check=True)


def icon_on_screen(session, expected):
    """Where in the docked icon's window the expected image's opaque pixels all
    show exactly (an offset), with the window's pixels; None when nowhere."""
    place = session.docked_icon()
    if not place:
        return None, None, None
    x, y, width, height = place
    pixels = session.screen(x, y, width, height)
    side = len(expected)
    opaque = [(r, c, p[1:]) for r, row in enumerate(expected) for c, p in enumerate(row) if p[0] == 255]
    for dy in range(0, height - side + 1):
        for dx in range(0, width - side + 1):
            if all(pixels[dy + r][dx + c] == color for r, c, color in opaque):
                return (dx, dy), pixels, place
    return None, pixels, place


def count(pixels, color):
    return sum(1 for row in pixels for p in row if p == color)


def check_icon(session, what, expect_colour, least):
    """The docked icon shows the host's image pixel for pixel, with at least
    `least` pixels of `expect_colour`."""
    expected = session.icon()
    if not expected or not expected[0]:
        fail(what + ": the host handed no image")
        return
    # Docking takes a moment (the tray sizes the icon's window): a few looks.
    deadline = time.monotonic() + 10
    while True:
        offset, pixels, place = icon_on_screen(session, expected)
        if offset is not None or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if place is None:
        fail(what + ": no icon docked in the tray")
        return
    if offset is None:
        session.keep_screenshot("failed-" + what.replace(" ", "-") + ".png", 0, 0, 1024, 768)
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=session.env, capture_output=True, text=True).stdout
        fail(f"{what}: the docked icon at {place} does not show the image handed to the shell; the windows:\n"
             + "\n".join(line for line in tree.splitlines() if "x" in line and "1x1" not in line))
        return
    found = count(pixels, expect_colour)
    if found < least:
        fail(f"{what}: {found} pixels of {expect_colour} in the icon, expected at least {least}")
    else:
        print(f"ok: {what}: docked at {place}, image at offset {offset}, {found} pixels of {expect_colour}")


def click(session, x, y, button="1"):
    session.xdotool("mousemove", str(x), str(y))
    time.sleep(0.2)
    session.xdotool("click", button)


def click_until(session, x, y, button, what, done):
    """Clicks at (x, y) until `done()`: a click that Wine's tray lost (it
    does, now and then, while it is busy) is tried once more, and said."""
    for attempt in range(2):
        click(session, x, y, button)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if done():
                return True
            time.sleep(0.1)
        print(f"note: no {what} 10 s after a click" + (", clicking again" if attempt == 0 else ""))
    fail(f"no {what} after two clicks")
    return False


def open_menu(session, x, y):
    """Right-clicks at (x, y) and waits for the menu to be on the screen."""
    shown = int(session.state().get("menus", "0"))
    return click_until(session, x, y, "3", "menu", lambda: int(session.state().get("menus", "0")) > shown)


def row(rows, title, depth=0):
    return next((r for r in rows if r[4] == title and r[0] == depth), None)


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def test_tray(session):
    if not session.start_host():
        return False
    # The icon shows the live meters: green bars, docked, as handed over.
    wait_for("the live meters", lambda: session.state().get("live") == "1")
    time.sleep(0.5)
    check_icon(session, "live meters", GREEN, 6)
    place = session.docked_icon()
    if not place:
        return
    x, y = place[0] + place[2] // 2, place[1] + place[3] // 2
    session.keep_screenshot("windows-tray-icon.png", place[0] + place[2] - 60, place[1], 60, place[3], 4)

    # The tooltip names the program and the connection's state.
    if session.state().get("tooltip") != "Peakwell|Waiting for OSC":
        fail(f"the tooltip: {session.state().get('tooltip')}")

    # Nothing new is handed to the shell while nothing changes (the tooltip
    # is looked at every second).
    before = session.state().get("updates")
    time.sleep(2.5)
    after = session.state().get("updates")
    if before != after:
        fail(f"the shell was handed the same icon and tooltip again: updates {before} -> {after}")

    # A left click shows the window.
    click_until(session, x, y, "1", "window shown", lambda: session.state().get("viewer") == "1")

    # A right click opens the program's menu, with the states of the moment.
    if not open_menu(session, x, y):
        return
    rows = session.menu_rows()
    expected = [
        (0, False, False, "row", "Waiting for OSC"),
        (0, False, False, "separator", ""),
        (0, True, True, "row", "Show Viewer"),
        (0, True, True, "row", "Show Meters in Menu Bar"),
        (0, False, False, "separator", ""),
        (0, False, True, "row", "Always on Top"),
        (0, False, True, "submenu", "Viewer Opacity"),
        *[(1, p == 100, True, "row", f"{p}%") for p in range(30, 101, 10)],
        (0, False, False, "separator", ""),
        (0, False, True, "row", "Share Meters with Mobile"),
        (0, False, True, "row", "Connection Settings\u2026"),
        (0, False, True, "row", "Connection Help"),
        (0, False, False, "separator", ""),
        (0, False, True, "row", "Quit"),
    ]
    if [r[:5] for r in rows] != expected:
        fail("the tray menu's rows:\n" + "\n".join(map(str, rows)))
    else:
        print("ok: the tray menu's rows and check marks")
    live = row(rows, "Show Meters in Menu Bar")
    if not live or not live[5]:
        fail("the row \"Show Meters in Menu Bar\" has no place on the screen")
        session.xdotool("key", "Escape")
        return
    menu_left, menu_top = rows[0][5][0], rows[0][5][1]
    menu_right, menu_bottom = rows[-1][5][2], rows[-1][5][3]
    session.keep_screenshot("windows-tray-menu.png", max(menu_left - 8, 0), 0,
                            min(1024 - max(menu_left - 8, 0), menu_right - menu_left + 200), menu_bottom + 8)

    # Choosing "Show Meters in Menu Bar" switches the live meters off: the
    # choice is stored and the icon becomes the application's icon.
    click(session, *centre(live[5]))
    wait_for("the choice stored", lambda: session.settings_file().get("menuBarShowsLiveMeters") is False)
    wait_for("the icon", lambda: session.state().get("live") == "0")
    time.sleep(0.5)
    check_icon(session, "the application's icon", TILE, 40)

    # Explorer starting again: the icon is added anew and docks again.
    updates = int(session.state().get("updates", "0"))
    subprocess.run(["wine", session.args.host, "--taskbar-created"], env=session.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    if wait_for("the icon added again", lambda: int(session.state().get("updates", "0")) > updates, 20):
        time.sleep(1)
        check_icon(session, "the icon after Explorer started again", TILE, 40)


def test_window_menu(session):
    windows = session.xdotool("search", "--name", "^Peakwell tray test$")
    if not windows:
        fail("the host's window is not on the screen")
        return
    x, y, width, height = session.geometry(windows[0])
    at = (x + width // 2, y + height // 2)

    # The keyboard: past the status line (Windows' menus step onto rows that
    # cannot be chosen too) to the first group's submenu, its eighth row.
    if not open_menu(session, *at):
        return
    rows = session.menu_rows()
    heads = [r[4] for r in rows if r[0] == 0 and r[3] != "separator"]
    expected = ["Waiting for OSC", "Input Channels", "Playback Channels", "Output Channels", "View Channels",
                "Always on Top", "Viewer Opacity", "Connection Settings\u2026", "Connection Help", "Close Window"]
    if heads != expected:
        fail(f"the window menu's rows: {heads}")
    input_rows = [r for r in rows[rows.index(row(rows, "Input Channels")) + 1:] if r[0] == 1][:24]
    if [r[4] for r in input_rows] != ["1"] + [f"1\u2013{n}" for n in range(2, 25)] or \
            [r[4] for r in input_rows if r[1]] != ["1\u20132"]:
        fail(f"the input channels' rows: {input_rows}")
    for key in ["Down", "Down", "Right"] + ["Down"] * 7:
        session.xdotool("key", key)
        time.sleep(0.15)
    session.keep_screenshot("windows-window-menu.png", at[0] - 10, at[1] - 10, 300, 460)
    session.xdotool("key", "Return")
    if wait_for("8 input channels", lambda: session.settings_file().get("channels.Input") == 8, 10):
        print("ok: the window menu chosen with the keyboard")

    # The mouse: "Always on Top", and the check marks as the menu opens again.
    if not open_menu(session, *at):
        return
    rows = session.menu_rows()
    checked = [r[4] for r in rows if r[1]]
    if checked != ["1\u20138", "1\u20132", "1\u20132", "Input", "Playback", "Output", "100%"]:
        fail(f"the window menu's check marks: {checked}")
    pin = row(rows, "Always on Top")
    click(session, *centre(pin[5]))
    if wait_for("pinned", lambda: session.settings_file().get("pinned") is True, 10):
        print("ok: the window menu chosen with the mouse")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--display")
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="peakwell-tray-")
    session = Session(args, work)
    try:
        session.start_display()
        session.start_wine()
        if test_tray(session) is not False:
            test_window_menu(session)
    finally:
        session.stop_all()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
