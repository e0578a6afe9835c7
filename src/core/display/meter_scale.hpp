#pragma once

#include <string_view>

#include "core/display/draw_command.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

// The column of dBFS marks that stands left of the strips when they show
// full readouts. Top to bottom, 2 points apart: an empty 13-point line facing
// the strips' channel numbers, the marks drawing facing their meters, and the
// "dBFS" and "dB" captions facing their level and fader texts. Everything is
// right-aligned, `labelTrailingInset` from the right edge.
struct MeterScale {
    double labelTrailingInset = 6;

    // The dBFS values that get a mark, top to bottom.
    static constexpr double marks[] = {0, -12, -30, -48};
    static constexpr std::string_view accessibilityLabel = "Shared dBFS scale";

    // The rectangle of the marks drawing inside a scale of `size`.
    static Rect drawingArea(Size size);
    // The track the marks refer to (the strips' meter track at the same height).
    static Rect track(Size size);
    // The label of a mark: "0", else a minus sign (U+2212) and the magnitude.
    static std::string markLabel(double dbfs);

    // The whole scale in its own coordinates (origin top-left).
    DisplayList draw(Size size) const;
    void appendDrawing(DisplayList& into, Size size, double dx = 0, double dy = 0) const;

    bool operator==(const MeterScale&) const = default;
};

}  // namespace peakwell
