#pragma once

#include <vector>

#include "core/display/meter_deck_section.hpp"
#include "core/display/meter_readouts.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

class MeterModel;

// How the meter panel divides its width among the visible groups for one
// panel size: section widths, strip pitch, partitions, the scale column and
// the level of detail. A pure function of the model's state and the size.
struct MeterDeckLayout {
    using Section = MeterDeckSection;

    double scaleWidth = 0;          // 27 with full readouts, else 0
    std::vector<Section> sections;  // one per visible group, in visible order
    int channelsPerRow = 8;         // 8 side by side; 8, 16 or 24 stacked
    double panelWidth = 0;          // the width inside the horizontal padding
    double horizontalPadding = 0;   // on the left and on the right
    MeterReadouts readouts = MeterReadouts::none;
    double channelNumberFontSize = 7;

    MeterDeckLayout() = default;
    // The layout of a panel of `size` (padding included), side by side or stacked.
    MeterDeckLayout(const MeterModel& model, Size size, bool stacked);

    bool operator==(const MeterDeckLayout&) const = default;
};

}  // namespace peakwell
