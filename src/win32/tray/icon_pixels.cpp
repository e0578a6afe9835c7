/*
 * Rasterises draw commands in software into a square of premultiplied pixels. Both render()
 * overloads end in one loop: the kind of fill picks a coverage function, eachPixel() walks the
 * fill's bounds clipped to the image, and blend() lays the colour over what earlier commands left
 * there. The order of the commands is therefore the stacking order.
 */
#include "win32/tray/icon_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace peakwell::win32 {
namespace {

// The clamp keeps the result within 8 bits, so a shifted channel can't spill into its neighbour;
// 0.5 gives 128.
std::uint32_t channel(double value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// Lays `color` at `coverage` (0 … 1) over a premultiplied pixel.
void blend(std::uint32_t& pixel, const Color& color, double coverage) {
    const double alpha = std::clamp(color.alpha * coverage, 0.0, 1.0);
    if (alpha <= 0) return;
    const double keep = 1 - alpha;
    // `source` is already multiplied by alpha, so only the pixel below is scaled. Red at alpha 0.5
    // over opaque black 0xFF000000 gives 0xFF800000.
    auto component = [&pixel, keep](int shift, double source) {
        const double below = static_cast<double>((pixel >> shift) & 0xFFu) / 255;
        return channel(source + below * keep) << shift;
    };
    pixel = component(24, alpha) | component(16, color.red * alpha) | component(8, color.green * alpha) |
            component(0, color.blue * alpha);
}

// The share of the pixel at (x, y) that a rectangle covers.
double rectCoverage(const Rect& rect, int x, int y) {
    const double width = std::min(rect.maxX(), x + 1.0) - std::max(rect.minX(), double(x));
    const double height = std::min(rect.maxY(), y + 1.0) - std::max(rect.minY(), double(y));
    // Both signs are tested because two negative overlaps would multiply to a positive share. A
    // left edge at 2.25 covers 0.75 of column 2.
    return width > 0 && height > 0 ? width * height : 0;
}

// Whether a point lies inside a rectangle with circular corners of `radius`.
bool insideRounded(const Rect& rect, double radius, double px, double py) {
    if (px < rect.minX() || px >= rect.maxX() || py < rect.minY() || py >= rect.maxY()) return false;
    // The nearest point of the rectangle inset by `radius`: a corner's centre near corners,
    // otherwise within `radius` of the point. std::clamp needs `radius` to be at most half the
    // shorter side.
    const double cx = std::clamp(px, rect.minX() + radius, rect.maxX() - radius);
    const double cy = std::clamp(py, rect.minY() + radius, rect.maxY() - radius);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
}

// The share of the pixel a rounded rectangle covers, from 4 × 4 samples:
// enough for the few pixels of an icon's corner.
double roundedCoverage(const FillRoundedRect& fill, int x, int y) {
    constexpr int samples = 4;
    int inside = 0;
    for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
            inside += insideRounded(fill.rect, fill.cornerRadius, x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
        }
    }
    return static_cast<double>(inside) / (samples * samples);
}

// Calls `paint(x, y)` for every pixel of the image the rectangle touches.
template <typename Paint>
void eachPixel(const Rect& rect, int side, Paint paint) {
    // Rounding outward keeps partly covered edge pixels (2.25 to 4.5 visits 2, 3 and 4); clipping
    // keeps index() within the image.
    const int left = std::max(static_cast<int>(std::floor(rect.minX())), 0);
    const int top = std::max(static_cast<int>(std::floor(rect.minY())), 0);
    const int right = std::min(static_cast<int>(std::ceil(rect.maxX())), side);
    const int bottom = std::min(static_cast<int>(std::ceil(rect.maxY())), side);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) paint(x, y);
    }
}

}  // namespace

IconPixels IconPixels::render(const DisplayList& commands, int side) {
    IconPixels image;
    // A negative side becomes an empty image, for which makeIcon() returns null.
    image.side = std::max(side, 0);
    image.pixels.assign(static_cast<std::size_t>(image.side) * static_cast<std::size_t>(image.side), 0);
    auto pixel = [&image](int x, int y) -> std::uint32_t& { return image.pixels[index(x, y, image.side)]; };
    for (const DrawCommand& command : commands) {
        if (const auto* fill = std::get_if<FillRect>(&command)) {
            eachPixel(fill->rect, image.side,
                      [&](int x, int y) { blend(pixel(x, y), fill->color, rectCoverage(fill->rect, x, y)); });
        } else if (const auto* rounded = std::get_if<FillRoundedRect>(&command)) {
            eachPixel(rounded->rect, image.side,
                      [&](int x, int y) { blend(pixel(x, y), rounded->color, roundedCoverage(*rounded, x, y)); });
        }
    }
    return image;
}

IconPixels IconPixels::render(const std::vector<FillRect>& fills, int side) {
    return render(DisplayList(fills.begin(), fills.end()), side);
}

// Ignores the colour's own alpha. At full alpha premultiplying changes nothing, so this equals
// what blend() leaves for an opaque, full-coverage fill.
std::uint32_t IconPixels::opaque(const Color& color) {
    return 0xFF000000u | channel(color.red) << 16 | channel(color.green) << 8 | channel(color.blue);
}

}  // namespace peakwell::win32
