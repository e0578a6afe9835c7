#pragma once

#include <limits>
#include <ostream>

#include "core/platform/geometry.hpp"
#include "core/shell/display_screen.hpp"
#include "core/shell/size_limits.hpp"

namespace peakwell {

// Readable failure messages for the geometry values.
inline void PrintTo(const Point& point, std::ostream* out) { *out << "(" << point.x << ", " << point.y << ")"; }
inline void PrintTo(const Size& size, std::ostream* out) { *out << size.width << " x " << size.height; }
inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
}
inline void PrintTo(const ClosedRange& range, std::ostream* out) { *out << range.lower << "..." << range.upper; }
inline void PrintTo(const SizeLimits& limits, std::ostream* out) {
    *out << "compact " << limits.compactWidths.lower << "..." << limits.compactWidths.upper << ", controls "
         << limits.controlsWidths.lower << "..." << limits.controlsWidths.upper << ", stacked "
         << limits.stackedWidths.lower << "..." << limits.stackedWidths.upper << ", heights " << limits.heights.lower
         << "..." << limits.heights.upper << ", thresholds " << limits.controlsThreshold << " / "
         << limits.stackedThreshold << ", detail " << limits.detailHeight;
}

namespace shell_test {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Limits with easy numbers: compact below 100 points of height, with
// controls from 100, stacked from 400 (the tallest allowed height).
inline SizeLimits standardLimits() {
    return SizeLimits{.compactWidths = {60, 200},
                      .controlsWidths = {150, 300},
                      .stackedWidths = {120, 180},
                      .heights = {50, 400},
                      .controlsThreshold = 100,
                      .detailHeight = 150,
                      .stackedThreshold = 400};
}

// A 1000 × 800 screen with a 20-point panel along its top, and a second
// 800 × 600 screen to its right.
inline const DisplayScreen leftScreen{{0, 0, 1000, 800}, {0, 0, 1000, 780}};
inline const DisplayScreen rightScreen{{1000, 0, 800, 600}, {1000, 0, 800, 580}};

}  // namespace shell_test
}  // namespace peakwell
