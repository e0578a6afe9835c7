#pragma once

#include <optional>
#include <vector>

#include "core/platform/geometry.hpp"
#include "core/shell/display_screen.hpp"

namespace peakwell {

// The toolkit window under the meter window's rules, and the desktop it
// sits on. Frames are in screen coordinates with the origin at the
// bottom-left of the primary screen and y upwards (not Qt's top-left and
// y down); the adapter converts from and to Qt's convention in one place,
// qt/window/screen_coordinates.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    virtual Rect frame() const = 0;
    // Moves and resizes the window. `display` asks for an immediate redraw.
    virtual void setFrame(const Rect& frame, bool display) = 0;
    virtual void setFrameOrigin(Point origin) = 0;
    // Content minimum and minimum size together; likewise the maximum.
    virtual void setMinimumSize(Size size) = 0;
    virtual void setMaximumSize(Size size) = 0;
    virtual Size maximumSize() const = 0;

    // Whether the window has the keyboard focus (the active window), and
    // making it so.
    virtual bool isActive() const = 0;
    virtual void activate() = 0;
    // Hides the window; it is never destroyed.
    virtual void close() = 0;

    // The screen the window is on (most of it), if any.
    virtual std::optional<DisplayScreen> screen() const = 0;
    // The primary screen, if any.
    virtual std::optional<DisplayScreen> mainScreen() const = 0;
    // Every screen, in the desktop's order.
    virtual std::vector<DisplayScreen> screens() const = 0;
};

}  // namespace peakwell
