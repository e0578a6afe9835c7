#pragma once

#include <optional>

#include "core/shell/display_screen.hpp"
#include "core/shell/size_limits.hpp"

namespace peakwell {

class MeterModel;
class MeterWindow;

// The meter window's size limits for the model's channel selection and a
// screen. Without a screen the caps come from the model's largest widths
// and `currentMaximumHeight` (the window's maximum height in force).
SizeLimits computeSizeLimits(const MeterModel& model, const std::optional<DisplayScreen>& screen,
                             double currentMaximumHeight);

// Computes the limits for `screen`, installs them on the window and, when it
// changed, hands the stacking threshold to the model.
void applySizeLimits(MeterWindow& window, const std::optional<DisplayScreen>& screen, MeterModel& model);

}  // namespace peakwell
