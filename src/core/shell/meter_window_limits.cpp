#include "core/shell/meter_window_limits.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/meters/meter_model.hpp"
#include "core/shell/meter_window.hpp"

namespace peakwell {

namespace {

// A cap below one point (or not a number, from a screen that reports
// nonsense) would make empty ranges; one point is the least window.
double atLeastOne(double cap) { return cap >= 1 ? cap : 1; }

}  // namespace

SizeLimits computeSizeLimits(const MeterModel& model, const std::optional<DisplayScreen>& screen,
                             double currentMaximumHeight) {
    // The window may take at most half of its screen in each direction, and
    // never more width than the screen leaves visible.
    double widthCap = 0;
    double heightCap = 0;
    if (screen) {
        widthCap = std::min(std::floor(screen->frame.width * 0.5), screen->visibleFrame.width);
        heightCap = atLeastOne(std::floor(screen->frame.height * 0.5));
    } else {
        widthCap = std::max({model.maximumWidth(), model.maximumControlsWidth(), model.maximumStackedWidth()});
        heightCap = atLeastOne(currentMaximumHeight);
    }

    // The panel stacks only at the full allowed height, and only where the
    // height has room for the controls and the width for a stacked group.
    const double stackedThreshold = heightCap >= model.controlsThreshold() && widthCap >= model.minimumStackedWidth()
                                        ? heightCap
                                        : std::numeric_limits<double>::infinity();
    const double visibleWidth = screen ? screen->visibleFrame.width : model.maximumControlsWidth();
    const double meterOnlyWidth = model.meterOnlyWidth();

    SizeLimits limits;
    const double compactUpper = std::max(std::min(widthCap, model.maximumWidth()), 1.0);
    limits.compactWidths = {std::min(compactUpper, meterOnlyWidth), compactUpper};
    const double controlsUpper = std::max(model.maximumHorizontalDetailWidth(widthCap, visibleWidth), 1.0);
    limits.controlsWidths = {std::min(controlsUpper, meterOnlyWidth), controlsUpper};
    limits.heights = {std::min(heightCap, model.meterOnlyMinimumHeight()), heightCap};
    const double stackedUpper = std::max(std::min(widthCap, model.maximumStackedWidth()), 1.0);
    limits.stackedWidths = {std::min(stackedUpper, model.minimumStackedWidth()), stackedUpper};
    limits.controlsThreshold = model.controlsThreshold();
    limits.detailHeight = model.minimumHorizontalDetailHeight();
    limits.stackedThreshold = stackedThreshold;
    return limits;
}

void applySizeLimits(MeterWindow& window, const std::optional<DisplayScreen>& screen, MeterModel& model) {
    const SizeLimits limits = computeSizeLimits(model, screen, window.surface().maximumSize().height);
    window.setSizeLimits(limits);
    // The panel re-lays itself out on every assignment, so only a new value
    // is handed over.
    if (model.stackedHeightThreshold().get() != limits.stackedThreshold) {
        model.setStackedHeightThreshold(limits.stackedThreshold);
    }
}

}  // namespace peakwell
