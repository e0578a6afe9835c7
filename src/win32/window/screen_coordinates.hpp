#pragma once

#include "win32/platform/windows_api.hpp"

#include <vector>

#include "core/platform/geometry.hpp"
#include "core/shell/display_screen.hpp"

namespace peakwell::win32 {

// The one place where Windows' screen coordinates (pixels, origin at the
// primary monitor's top-left, y down) meet the window rules' (points, origin
// at the primary screen's bottom-left, y up). A point is 1/96 inch: `scale`
// pixels. One scale serves the whole desktop, the window's own: with
// monitors of different DPI the rules see the others as if they had the
// window's, which keeps every frame the rules compute consistent, and the
// window takes its new scale with it when it moves over (WM_DPICHANGED).
class ScreenCoordinates {
public:
    ScreenCoordinates(double scale, LONG primaryBottom) : scale_(scale), primaryBottom_(primaryBottom) {}
    // For a window (its DPI), or the system's DPI without one.
    static ScreenCoordinates of(HWND window);

    double scale() const { return scale_; }
    Rect toCore(const RECT& rect) const;
    Point toCore(POINT point) const;
    // The whole-pixel rectangle a frame takes (its edges rounded).
    RECT toPixels(const Rect& rect) const;
    // Every monitor, the primary first.
    std::vector<DisplayScreen> screens() const;
    DisplayScreen screen(HMONITOR monitor) const;

private:
    double scale_;
    LONG primaryBottom_;
};

}  // namespace peakwell::win32
