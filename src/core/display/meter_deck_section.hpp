#pragma once

#include "core/meters/channel_group.hpp"

namespace peakwell {

// One group's section of the meter deck.
struct MeterDeckSection {
    ChannelGroup group = ChannelGroup::input;  // also the section's identity
    double width = 0;                          // the whole section, partition included
    double pitch = 0;                          // width of one channel strip
    double partition = 0;                      // space before the first strip, where the divider bar sits
    bool centersSingleChannel = false;         // the group shows one channel, centred after the partition

    ChannelGroup id() const { return group; }
    bool operator==(const MeterDeckSection&) const = default;
};

}  // namespace peakwell
