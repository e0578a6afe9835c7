/*
 * Measures three sample strings with the caller's TextMetrics and returns the padded widths by
 * value, keeping no state.
 */
#include "core/meters/meter_text_widths.hpp"

#include <cmath>

namespace peakwell {

MeterTextWidths MeterTextWidths::measure(const TextMetrics& metrics) {
    const TextFont readoutFont = TextFont::monospaced(9, FontWeight::regular);
    const TextFont numberFont = TextFont::monospaced(7, FontWeight::semibold);
    MeterTextWidths widths;
    // The pad is added after rounding up: a measured 28.3 becomes 29, then 31.
    widths.minimumDetailsPitch = std::ceil(metrics.width("\u2212"
                                                         "99.9",
                                                         readoutFont)) +
                                 2;
    widths.oneDigitNumberWidth = metrics.width("8", numberFont) + 0.5;
    widths.twoDigitNumberWidth = metrics.width("24", numberFont) + 0.5;
    return widths;
}

}  // namespace peakwell
