#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace peakwell::testing {

// Drives an X display the way a user would, through xdotool, and takes
// screenshots of it with ImageMagick's import. Every call is one short
// helper process aimed at this display only. Coordinates are the display's
// pixels, origin top-left.
class XDesktop {
public:
    using WindowId = std::uint64_t;

    // A window's place on the screen, in pixels.
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Geometry&) const = default;
    };

    explicit XDesktop(std::string display) : display_(std::move(display)) {}

    const std::string& display() const { return display_; }

    // The mapped windows whose title matches the regular expression.
    std::vector<WindowId> visibleWindows(const std::string& titlePattern) const;
    // The mapped windows whose class or instance name matches (menus and
    // pop-ups included, which have no title).
    std::vector<WindowId> visibleWindowsOfClass(const std::string& classPattern) const;
    std::optional<Geometry> geometry(WindowId window) const;

    bool movePointer(int x, int y) const;
    bool pressButton(int button = 1) const;
    bool releaseButton(int button = 1) const;
    // `count` clicks in a row, close enough together to count as one
    // double (or triple) click.
    bool click(int count = 1, int button = 1) const;
    // Gives the window the keyboard focus and waits until it has it.
    bool focus(WindowId window) const;
    // A key combination in xdotool's notation ("ctrl+q", "Down", "Return").
    bool key(const std::string& combination) const;
    // One key pressed or let go, in the same notation, to the window that
    // has the focus at that moment.
    bool pressKey(const std::string& key) const;
    bool releaseKey(const std::string& key) const;
    // Resizes the window through the X server, as a window manager or a
    // tiling layout would.
    bool resize(WindowId window, int width, int height) const;

    // The pixels of `area` of the screen, as a PNG file at `file`.
    bool screenshot(const Geometry& area, const std::filesystem::path& file) const;

private:
    std::vector<WindowId> search(const std::vector<std::string>& arguments) const;
    bool xdotool(const std::vector<std::string>& arguments, std::vector<std::string>* lines = nullptr) const;

    std::string display_;
};

}  // namespace peakwell::testing
