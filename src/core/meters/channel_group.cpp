/*
 * Maps each meter group to its fixed name and colour; the lookup by name runs the forward mapping
 * over the canonical list, so both directions share one table.
 */
#include "core/meters/channel_group.hpp"

namespace peakwell::channel_group {

std::string_view rawValue(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return "Input";
        case ChannelGroup::playback: return "Playback";
        case ChannelGroup::output: return "Output";
    }
    // Reached only when an integer outside the enumerators was cast to the enum, as the switch
    // names all three groups.
    return "Input";
}

std::optional<ChannelGroup> fromRawValue(std::string_view raw) {
    for (auto group : allCases) {
        if (rawValue(group) == raw) return group;
    }
    return std::nullopt;
}

Color dividerColor(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return {143 / 255.0, 41 / 255.0, 32 / 255.0, 1};
        case ChannelGroup::playback: return {56 / 255.0, 99 / 255.0, 145 / 255.0, 1};
        case ChannelGroup::output: return {80 / 255.0, 135 / 255.0, 55 / 255.0, 1};
    }
    return {};
}

}  // namespace peakwell::channel_group
