/*
 * Converts points, rectangles and screens between Qt's y-down coordinates and the rules' y-up ones
 * by measuring from the primary screen's bottom edge. An object keeps the edge it was built with,
 * so one held across a screen change would convert with the old value.
 */
#include "qt/window/screen_coordinates.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace peakwell::ui {

ScreenCoordinates ScreenCoordinates::current() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return ScreenCoordinates(0);
    const QRect geometry = primary->geometry();
    return ScreenCoordinates(geometry.y() + geometry.height());
}

Rect ScreenCoordinates::toCore(const QRectF& rect) const {
    // The result's y is the bottom edge, hence the height: with the primary bottom at 1080, Qt y
    // 100 and height 200 give 780, and toQt turns 780 back into 100.
    return {rect.x(), primaryBottom_ - rect.y() - rect.height(), rect.width(), rect.height()};
}

Point ScreenCoordinates::toCore(const QPointF& point) const { return {point.x(), primaryBottom_ - point.y()}; }

QRectF ScreenCoordinates::toQt(const Rect& rect) const {
    return {rect.x, primaryBottom_ - rect.y - rect.height, rect.width, rect.height};
}

DisplayScreen ScreenCoordinates::screen(const QScreen& screen) const {
    return {toCore(QRectF(screen.geometry())), toCore(QRectF(screen.availableGeometry()))};
}

QRect ScreenCoordinates::rounded(const QRectF& rect) {
    const int x = static_cast<int>(std::lround(rect.x()));
    const int y = static_cast<int>(std::lround(rect.y()));
    // A width of 0.4 would round to 0; at least one pixel is kept.
    const int width = std::max(1, static_cast<int>(std::lround(rect.width())));
    const int height = std::max(1, static_cast<int>(std::lround(rect.height())));
    return {x, y, width, height};
}

}  // namespace peakwell::ui
