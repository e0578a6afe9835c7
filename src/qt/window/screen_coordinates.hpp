#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

#include "core/platform/geometry.hpp"
#include "core/shell/display_screen.hpp"

class QScreen;

namespace peakwell::ui {

// The one place where Qt's screen coordinates (origin at the top-left of
// the virtual desktop, y down) meet the window rules' coordinates (origin
// at the bottom-left of the primary screen, y up).
class ScreenCoordinates {
public:
    // The primary screen's bottom edge in Qt coordinates.
    explicit ScreenCoordinates(double primaryBottom) : primaryBottom_(primaryBottom) {}
    // From the application's primary screen (0 without one).
    static ScreenCoordinates current();

    Rect toCore(const QRectF& rect) const;
    Point toCore(const QPointF& point) const;
    QRectF toQt(const Rect& rect) const;
    DisplayScreen screen(const QScreen& screen) const;

    // The whole-pixel geometry a window takes for a frame.
    static QRect rounded(const QRectF& rect);

private:
    double primaryBottom_;
};

}  // namespace peakwell::ui
