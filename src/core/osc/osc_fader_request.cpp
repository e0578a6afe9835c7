/*
 * Turns the wanted channels and submix into request addresses and messages. addresses() does no
 * range check of its own; that is left to isSendable().
 */
#include "core/osc/osc_fader_request.hpp"

#include <utility>

#include "core/platform/ipv4_host_text.hpp"

namespace peakwell {

namespace {

bool inRange(long number) {
    return number >= OSCFaderRequest::lowestNumber && number <= OSCFaderRequest::highestNumber;
}

}  // namespace

OSCFaderRequest::OSCFaderRequest(Channels requested, std::optional<long> requestedSubmix)
    : channels(std::move(requested)), submix(requestedSubmix) {
    // isEmpty() looks only at the map, and == compares it whole, so a group kept with an empty set
    // would count as a request.
    std::erase_if(channels, [](const auto& entry) { return entry.second.empty(); });
}

bool OSCFaderRequest::isSendable(std::uint16_t totalMixPort) const {
    if (totalMixPort == 0) return false;
    bool anyChannel = false;
    for (const auto& [group, numbers] : channels) {
        for (int channel : numbers) {
            if (!inRange(channel)) return false;
            // Noted per channel instead of asking channels.empty(), since the public map can still
            // hold a group with an empty set.
            anyChannel = true;
        }
    }
    if (submix && !inRange(*submix)) return false;
    return anyChannel || submix.has_value();
}

std::vector<std::string> OSCFaderRequest::addresses() const {
    std::vector<std::string> result;
    // The group order comes from allCases, not from the map. Inputs 2 and 5 with submix 1 give
    // "/sendchan/input/2", "/sendchan/input/5", "/sendsubmix/1".
    for (ChannelGroup group : channel_group::allCases) {
        const auto found = channels.find(group);
        if (found == channels.end()) continue;
        for (int channel : found->second) {
            result.push_back("/sendchan/" + std::string(groupWord(group)) + "/" + std::to_string(channel));
        }
    }
    if (submix) result.push_back("/sendsubmix/" + std::to_string(*submix));
    return result;
}

OSCMessage OSCFaderRequest::message(std::string address) { return OSCMessage{std::move(address), {OSCArgument(1.0f)}}; }

bool OSCFaderRequest::reachesOwnSocket(std::uint16_t totalMixPort, std::uint16_t boundPort, std::uint32_t hostAddress) {
    return totalMixPort == boundPort && ipv4_host_text::isLoopbackAddress(hostAddress);
}

const char* OSCFaderRequest::groupWord(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return "input";
        case ChannelGroup::playback: return "playback";
        case ChannelGroup::output: return "output";
    }
    return "input";
}

}  // namespace peakwell
