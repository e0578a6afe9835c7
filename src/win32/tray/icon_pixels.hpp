#pragma once

#include <cstdint>
#include <vector>

#include "core/display/draw_command.hpp"

namespace peakwell::win32 {

// A square icon image as the notification area takes it: 32-bit pixels,
// premultiplied alpha, 0xAARRGGBB (a DIB's byte order B, G, R, A), rows top
// down. The core draws the icons as fills on whole pixels; what falls across
// a pixel's edge (a rounded corner, a fractional rectangle) covers it in
// part and is blended by that share.
struct IconPixels {
    int side = 0;
    std::vector<std::uint32_t> pixels;

    // The fills and rounded fills of `commands` over a transparent image of
    // `side` × `side` pixels, in order (each over what is below it). Icons
    // hold no text, triangles or clips; such commands draw nothing here.
    static IconPixels render(const DisplayList& commands, int side);
    static IconPixels render(const std::vector<FillRect>& fills, int side);

    std::uint32_t at(int x, int y) const { return pixels[index(x, y, side)]; }
    // Where pixel (x, y) of an image `side` wide lies in `pixels`.
    static std::size_t index(int x, int y, int side) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x);
    }
    // A colour at full alpha as a pixel, for comparisons.
    static std::uint32_t opaque(const Color& color);

    bool operator==(const IconPixels&) const = default;
};

}  // namespace peakwell::win32
