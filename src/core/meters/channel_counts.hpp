#pragma once

#include <map>

#include "core/meters/channel_group.hpp"

namespace peakwell {

// How many channels of each group are shown: the meter model's selection,
// which the receive monitor and the meter decoding take as the channels
// whose faders they request.
using ChannelCounts = std::map<ChannelGroup, int>;

}  // namespace peakwell
