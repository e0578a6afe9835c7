/*
 * Turns each action or query into a command line for a helper program and runs it with DISPLAY set
 * to this object's display. Actions report just whether the helper succeeded, while queries parse
 * its printed lines into window ids or a geometry. The display name is the sole state kept, so a
 * window id from a search can be stale by the time geometry, focus or resize uses it.
 */
#include "support/x_desktop.hpp"

#include <charconv>

#include "support/command_output.hpp"

namespace peakwell::testing {
namespace {

// Reads the number from a "NAME=number" line. The name must open the line and be followed by "=",
// so for WIDTH the line "WIDTH=480" is parsed from index 6 and gives 480. A match without a
// leading number is passed over and the search goes on.
std::optional<int> shellValue(const std::vector<std::string>& lines, const std::string& name) {
    for (const auto& line : lines) {
        if (line.rfind(name + "=", 0) != 0) continue;
        int value = 0;
        const char* first = line.data() + name.size() + 1;
        const char* last = line.data() + line.size();
        if (std::from_chars(first, last, value).ec == std::errc{}) return value;
    }
    return std::nullopt;
}

}  // namespace

bool XDesktop::xdotool(const std::vector<std::string>& arguments, std::vector<std::string>* lines) const {
    CommandOutput output =
        runCommand("/usr/bin/xdotool", arguments, ChildProcess::Options{.environment = {"DISPLAY=" + display_}});
    // Handed over before the status is looked at, so a caller also gets the output of a failed
    // run.
    if (lines) *lines = std::move(output.lines);
    return output.succeeded();
}

std::vector<XDesktop::WindowId> XDesktop::visibleWindows(const std::string& titlePattern) const {
    return search({"search", "--onlyvisible", "--name", titlePattern});
}

std::vector<XDesktop::WindowId> XDesktop::visibleWindowsOfClass(const std::string& classPattern) const {
    return search({"search", "--onlyvisible", "--class", classPattern});
}

std::vector<XDesktop::WindowId> XDesktop::search(const std::vector<std::string>& arguments) const {
    std::vector<std::string> lines;
    // xdotool answers 1 when nothing matches; the list is then empty.
    xdotool(arguments, &lines);
    std::vector<WindowId> windows;
    for (const auto& line : lines) {
        WindowId id = 0;
        // A line that does not start with a decimal number is dropped, not reported as window 0.
        if (std::from_chars(line.data(), line.data() + line.size(), id).ec == std::errc{}) windows.push_back(id);
    }
    return windows;
}

std::optional<XDesktop::Geometry> XDesktop::geometry(WindowId window) const {
    std::vector<std::string> lines;
    if (!xdotool({"getwindowgeometry", "--shell", std::to_string(window)}, &lines)) return std::nullopt;
    const auto x = shellValue(lines, "X");
    const auto y = shellValue(lines, "Y");
    const auto width = shellValue(lines, "WIDTH");
    const auto height = shellValue(lines, "HEIGHT");
    // A partial answer counts as none, so a missing value never passes for a 0 from Geometry's
    // defaults.
    if (!x || !y || !width || !height) return std::nullopt;
    return Geometry{*x, *y, *width, *height};
}

bool XDesktop::movePointer(int x, int y) const { return xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

bool XDesktop::pressButton(int button) const { return xdotool({"mousedown", std::to_string(button)}); }

bool XDesktop::releaseButton(int button) const { return xdotool({"mouseup", std::to_string(button)}); }

bool XDesktop::click(int count, int button) const {
    return xdotool({"click", "--repeat", std::to_string(count), "--delay", "80", std::to_string(button)});
}

bool XDesktop::focus(WindowId window) const { return xdotool({"windowfocus", "--sync", std::to_string(window)}); }

bool XDesktop::key(const std::string& combination) const { return xdotool({"key", combination}); }

bool XDesktop::pressKey(const std::string& key) const { return xdotool({"keydown", key}); }

bool XDesktop::releaseKey(const std::string& key) const { return xdotool({"keyup", key}); }

bool XDesktop::resize(WindowId window, int width, int height) const {
    return xdotool({"windowsize", std::to_string(window), std::to_string(width), std::to_string(height)});
}

bool XDesktop::screenshot(const Geometry& area, const std::filesystem::path& file) const {
    // ImageMagick wants size before offset: x 100, y 40, width 900, height 760 becomes
    // "900x760+100+40".
    const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                             std::to_string(area.x) + "+" + std::to_string(area.y);
    // +repage drops the crop's offset, leaving the area as the whole canvas; the png: prefix sets
    // the format whatever the file's extension.
    return runCommand("/usr/bin/import", {"-window", "root", "-crop", crop, "+repage", "png:" + file.string()},
                      ChildProcess::Options{.environment = {"DISPLAY=" + display_}})
        .succeeded();
}

}  // namespace peakwell::testing
