#pragma once

#include <cstdint>
#include <optional>

namespace peakwell {

// One channel of a frame. Absent values mean "nothing to show".
// Equality is field by field; a NaN never equals anything.
struct MobileMeterChannel {
    // 1-based channel number as shown to the user.
    std::int64_t number = 1;
    // Current level in dBFS.
    std::optional<double> level;
    // Held peak in dBFS.
    std::optional<double> peak;
    // Fader gain in dB.
    std::optional<double> fader;

    bool operator==(const MobileMeterChannel&) const = default;
};

}  // namespace peakwell
