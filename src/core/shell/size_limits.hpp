#pragma once

#include <limits>
#include <vector>

#include "core/platform/geometry.hpp"

namespace peakwell {

// A closed range lower … upper.
struct ClosedRange {
    double lower = 0;
    double upper = 0;
    bool contains(double value) const { return lower <= value && value <= upper; }
    // value raised to the lower bound, then lowered to the upper bound.
    double clamp(double value) const;
    bool operator==(const ClosedRange&) const = default;
};

// The sizes the meter window may take. The height alone decides which of
// three width ranges applies: compact below `controlsThreshold`, with
// controls below `stackedThreshold`, stacked from there on.
struct SizeLimits {
    ClosedRange compactWidths;
    ClosedRange controlsWidths;
    ClosedRange stackedWidths;
    ClosedRange heights;
    double controlsThreshold = 0;
    double detailHeight = 0;
    double stackedThreshold = std::numeric_limits<double>::infinity();

    // The width range for a height.
    const ClosedRange& widthRange(double height) const;
    // The height clamped first; it alone picks the width range.
    Size clamp(Size size) const;
    // The width ranges some allowed height can select, in order.
    std::vector<ClosedRange> reachableWidths() const;
    Size nativeMinimum() const;
    Size nativeMaximum() const;
    // The widest size that does not stack, no taller than the detail height.
    Size horizontalMaximum() const;

    bool operator==(const SizeLimits&) const = default;
};

}  // namespace peakwell
