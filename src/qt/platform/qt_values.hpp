#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <cmath>

#include "core/platform/geometry.hpp"

// The core's geometry and colour values as Qt's, in one place.
namespace peakwell::ui {

inline QColor qtColor(const Color& color) { return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha); }

inline QRectF qtRect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// The smallest whole-pixel rectangle that covers `rect` (for repaint regions).
inline QRect enclosingRect(const Rect& rect) {
    const int left = static_cast<int>(std::floor(rect.minX()));
    const int top = static_cast<int>(std::floor(rect.minY()));
    const int right = static_cast<int>(std::ceil(rect.maxX()));
    const int bottom = static_cast<int>(std::ceil(rect.maxY()));
    return {left, top, right - left, bottom - top};
}

}  // namespace peakwell::ui
