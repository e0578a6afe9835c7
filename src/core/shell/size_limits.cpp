#include "core/shell/size_limits.hpp"

#include <algorithm>

namespace peakwell {

double ClosedRange::clamp(double value) const { return std::min(std::max(value, lower), upper); }

const ClosedRange& SizeLimits::widthRange(double height) const {
    if (height >= stackedThreshold) return stackedWidths;
    if (height >= controlsThreshold) return controlsWidths;
    return compactWidths;
}

Size SizeLimits::clamp(Size size) const {
    // The height goes first: the width range depends on the height the
    // window will really have, not on the one asked for.
    const double height = heights.clamp(size.height);
    return {widthRange(height).clamp(size.width), height};
}

std::vector<ClosedRange> SizeLimits::reachableWidths() const {
    std::vector<ClosedRange> ranges;
    ranges.push_back(heights.lower >= controlsThreshold ? controlsWidths : compactWidths);
    if (heights.lower < controlsThreshold && controlsThreshold <= heights.upper) ranges.push_back(controlsWidths);
    if (heights.upper >= stackedThreshold) ranges.push_back(stackedWidths);
    return ranges;
}

Size SizeLimits::nativeMinimum() const {
    // A width range no allowed height selects must not widen the platform's
    // limits, or the window could be dragged to a size clamp() refuses.
    const auto ranges = reachableWidths();
    double width = ranges.front().lower;
    for (const auto& range : ranges) width = std::min(width, range.lower);
    return {width, heights.lower};
}

Size SizeLimits::nativeMaximum() const {
    const auto ranges = reachableWidths();
    double width = ranges.front().upper;
    for (const auto& range : ranges) width = std::max(width, range.upper);
    return {width, heights.upper};
}

Size SizeLimits::horizontalMaximum() const {
    // One point below the stacked threshold keeps the panel side by side.
    const double ceiling = std::min({stackedThreshold - 1, heights.upper, detailHeight});
    const double raised = std::max(heights.lower, ceiling);
    const double height = std::min(raised, heights.upper);
    const double widest = raised >= controlsThreshold ? controlsWidths.upper : compactWidths.upper;
    return {widthRange(height).clamp(widest), height};
}

}  // namespace peakwell
