#pragma once

#include <vector>

#include "core/mobile_frame/mobile_meter_channel.hpp"
#include "core/mobile_frame/mobile_meter_kind.hpp"

namespace peakwell {

// One visible channel group of a frame, its channels in channel order.
struct MobileMeterGroup {
    MobileMeterKind kind = MobileMeterKind::input;
    std::vector<MobileMeterChannel> channels;

    // Same kind and channel numbers, every level, peak and fader absent: the
    // layout of a frame without its values.
    MobileMeterGroup withoutReadings() const;

    bool operator==(const MobileMeterGroup&) const = default;
};

}  // namespace peakwell
