/*
 * Converts between the model's opacity fraction and whole-percent slider positions, keeping both
 * directions within the slider's range.
 */
#include "core/shell/viewer_opacity_control.hpp"

#include <algorithm>
#include <cmath>

namespace peakwell {

int ViewerOpacityControl::position(double opacity) {
    // NaN and infinities have no percentage to round, so they show as 100.
    if (!std::isfinite(opacity)) return sliderMaximum;
    // Rounds because 0.57 * 100 falls just below 57 and a plain cast would give 56.
    const long percent = std::lround(opacity * 100);
    return static_cast<int>(std::clamp<long>(percent, sliderMinimum, sliderMaximum));
}

int ViewerOpacityControl::sliderPosition() const { return position(opacity()); }

void ViewerOpacityControl::setSliderPosition(int position) {
    const int kept = std::clamp(position, sliderMinimum, sliderMaximum);
    model_.setViewerOpacity(kept / 100.0);
}

std::vector<int> ViewerOpacityControl::rowPositions() {
    std::vector<int> positions;
    for (int position = sliderMinimum; position <= sliderMaximum; position += rowStep) positions.push_back(position);
    return positions;
}

}  // namespace peakwell
