#pragma once

#include <string>

#include "core/platform/geometry.hpp"

namespace peakwell {

// The window the connection settings controller shows its pages in. The
// toolkit provides it: a titled, closable, non-resizable window above normal
// windows, in a dark appearance, centred when it is created, hidden (never
// destroyed) when closed, whose content draws the controller's current page.
class ConnectionSettingsWindow {
public:
    virtual ~ConnectionSettingsWindow() = default;

    // Whether the window is on screen now.
    virtual bool isVisible() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    // The size of the window's content area, in points.
    virtual void setContentSize(Size size) = 0;
    // Activates the application, makes the window key and brings it to the front.
    virtual void bringToFront() = 0;
    // Orders the window out; it stays ready to be shown again.
    virtual void hide() = 0;
};

}  // namespace peakwell
