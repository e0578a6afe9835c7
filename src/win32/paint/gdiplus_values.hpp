#pragma once

#include "win32/paint/gdiplus_api.hpp"

#include <algorithm>
#include <cmath>

#include "core/platform/geometry.hpp"

// The core's geometry and colour values as GDI+'s and GDI's, in one place.
namespace peakwell::win32 {

inline Gdiplus::Color gdiplusColor(const Color& color) {
    const auto channel = [](double value) {
        return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    };
    return Gdiplus::Color(channel(color.alpha), channel(color.red), channel(color.green), channel(color.blue));
}

inline Gdiplus::RectF gdiplusRect(const Rect& rect) {
    return {static_cast<Gdiplus::REAL>(rect.x), static_cast<Gdiplus::REAL>(rect.y),
            static_cast<Gdiplus::REAL>(rect.width), static_cast<Gdiplus::REAL>(rect.height)};
}

// The smallest whole-pixel rectangle covering `rect` scaled by `scale` (for
// repaint regions in device pixels).
inline RECT enclosingRect(const Rect& rect, double scale = 1) {
    return {static_cast<LONG>(std::floor(rect.minX() * scale)), static_cast<LONG>(std::floor(rect.minY() * scale)),
            static_cast<LONG>(std::ceil(rect.maxX() * scale)), static_cast<LONG>(std::ceil(rect.maxY() * scale))};
}

}  // namespace peakwell::win32
