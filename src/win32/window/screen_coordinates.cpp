/*
 * Converts between Windows' pixel rectangles and the rules' points, and lists the monitors in the
 * rules' coordinates. A value from `of` holds the scale and the primary monitor's bottom edge as
 * they were at that moment, so callers take a fresh one after a change of DPI or display layout.
 * Both directions flip y around that bottom edge, and `screen` and `screens` build on `toCore`.
 */
#include "win32/window/screen_coordinates.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

#include <cmath>

namespace peakwell::win32 {

ScreenCoordinates ScreenCoordinates::of(HWND window) {
    const UINT dpi = window != nullptr ? GetDpiForWindow(window) : GetDpiForSystem();
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
    // The primary monitor's top-left is (0, 0), so its bottom is also its height in pixels. A DPI
    // of 0, which GetDpiForWindow gives for an invalid window, becomes scale 1 to avoid dividing
    // by zero.
    return {dpi > 0 ? dpi / 96.0 : 1.0, primary.rcMonitor.bottom};
}

// The lower edge becomes the origin. With scale 1.5 and a primary bottom of 1080, pixels (150,
// 30)-(450, 330) give x 100, y (1080 - 330) / 1.5 = 500, and 200 by 200 points.
Rect ScreenCoordinates::toCore(const RECT& rect) const {
    return {rect.left / scale_, (primaryBottom_ - rect.bottom) / scale_, (rect.right - rect.left) / scale_,
            (rect.bottom - rect.top) / scale_};
}

Point ScreenCoordinates::toCore(POINT point) const { return {point.x / scale_, (primaryBottom_ - point.y) / scale_}; }

// Edges are rounded rather than the size, so frames that share an edge in points still touch in
// pixels. The width may differ by a pixel: at scale 1.5, points 0 to 1 take pixels 0 to 2, points
// 1 to 2 only 2 to 3.
RECT ScreenCoordinates::toPixels(const Rect& rect) const {
    const auto pixel = [this](double points) { return static_cast<LONG>(std::lround(points * scale_)); };
    return {pixel(rect.minX()), primaryBottom_ - pixel(rect.maxY()), pixel(rect.maxX()),
            primaryBottom_ - pixel(rect.minY())};
}

DisplayScreen ScreenCoordinates::screen(HMONITOR monitor) const {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return {toCore(info.rcMonitor), toCore(info.rcWork)};
}

std::vector<DisplayScreen> ScreenCoordinates::screens() const {
    struct Found {
        const ScreenCoordinates* coordinates;
        std::vector<DisplayScreen> screens;
    } found{this, {}};
    // The enumeration calls back before it returns, so handing it the address of the local `found`
    // is valid.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            auto* into = pointerFromInteger<Found*>(data);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(monitor, &info);
            const DisplayScreen screen = into->coordinates->screen(monitor);
            // Windows promises no order, so the primary is put at the front whenever it turns up;
            // the others keep the order they were found in.
            if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
                into->screens.insert(into->screens.begin(), screen);
            } else {
                into->screens.push_back(screen);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.screens;
}

}  // namespace peakwell::win32
