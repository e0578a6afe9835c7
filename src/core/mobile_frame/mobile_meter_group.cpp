/*
 * Builds a copy of a group that keeps the kind and the channel order but carries no readings,
 * leaving the original unchanged.
 */
#include "core/mobile_frame/mobile_meter_group.hpp"

namespace peakwell {

MobileMeterGroup MobileMeterGroup::withoutReadings() const {
    MobileMeterGroup result{kind, {}};
    result.channels.reserve(channels.size());
    for (const MobileMeterChannel& channel : channels) {
        result.channels.push_back(MobileMeterChannel{channel.number, std::nullopt, std::nullopt, std::nullopt});
    }
    return result;
}

}  // namespace peakwell
