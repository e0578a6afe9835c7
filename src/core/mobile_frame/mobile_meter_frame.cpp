/*
 * Builds a frame from the visible groups and the stored readings. Each group asked for gets an
 * entry even without readings, and a channel without one keeps its number with absent values, so
 * positions never shift.
 */
#include "core/mobile_frame/mobile_meter_frame.hpp"

#include <algorithm>
#include <utility>

namespace peakwell {

MobileMeterFrame::MobileMeterFrame(std::vector<MobileMeterGroup> groups, std::optional<std::string> deviceName)
    : groups(std::move(groups)), deviceName(std::move(deviceName)) {}

MobileMeterFrame MobileMeterFrame::fromReadings(const std::vector<VisibleGroup>& visibleGroups,
                                                const ReadingsMap& readings, std::optional<std::string> deviceName) {
    // A named empty map lets the choice below bind a reference to either map instead of copying
    // one.
    static const ChannelReadings noReadings;
    std::vector<MobileMeterGroup> groups;
    groups.reserve(visibleGroups.size());
    for (const VisibleGroup& visible : visibleGroups) {
        const auto found = readings.find(visible.group);
        const ChannelReadings& channels = found == readings.end() ? noReadings : found->second;
        // A negative count becomes 0 and gives a group without channels; one above the limit is
        // cut to it.
        const long count = std::clamp<long>(visible.count, 0, static_cast<long>(MobileMeterProtocol::channelsPerGroup));
        MobileMeterGroup group{mobile_meter_kind::fromChannelGroup(visible.group), {}};
        group.channels.reserve(static_cast<std::size_t>(count));
        for (long index = 0; index < count; ++index) {
            // Index 0 becomes channel 1; the decoder refuses a frame whose numbers do not count up
            // from 1.
            MobileMeterChannel channel{index + 1, std::nullopt, std::nullopt, std::nullopt};
            const auto reading = channels.find(static_cast<int>(index));
            if (reading != channels.end()) {
                channel.level = reading->second.level;
                channel.peak = reading->second.peak;
                channel.fader = reading->second.fader;
            }
            group.channels.push_back(channel);
        }
        groups.push_back(std::move(group));
    }
    return MobileMeterFrame(std::move(groups), std::move(deviceName));
}

}  // namespace peakwell
