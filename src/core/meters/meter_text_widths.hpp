#pragma once

#include "core/platform/text_metrics.hpp"

namespace peakwell {

// The text widths the meter layout depends on, measured once when the
// program starts (the font does not change while it runs).
struct MeterTextWidths {
    // Narrowest width per channel that still fits a numeric readout: the
    // width of "−99.9" in the fixed-pitch font of size 9, regular weight,
    // rounded up to a whole point, plus 2.
    double minimumDetailsPitch = 0;
    // Space a one-digit channel number needs: the width of "8" in the
    // fixed-pitch font of size 7, semibold, plus 0.5.
    double oneDigitNumberWidth = 0;
    // The same for a two-digit channel number ("24").
    double twoDigitNumberWidth = 0;

    static MeterTextWidths measure(const TextMetrics& metrics);

    bool operator==(const MeterTextWidths&) const = default;
};

}  // namespace peakwell
