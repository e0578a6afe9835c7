#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/meters/channel_group.hpp"
#include "core/osc/osc_message.hpp"

namespace peakwell {

// A request for fader values the mixer has not reported yet: channels whose
// fader is asked for one by one, and optionally a whole submix. A group is
// present in `channels` only with at least one channel.
struct OSCFaderRequest {
    // Channel and submix numbers the mixer's request addresses accept.
    static constexpr long lowestNumber = 0;
    static constexpr long highestNumber = 1023;

    using Channels = std::map<ChannelGroup, std::set<int>>;

    Channels channels;
    std::optional<long> submix;

    OSCFaderRequest() = default;
    // Groups given with no channel are left out.
    explicit OSCFaderRequest(Channels channels, std::optional<long> submix = std::nullopt);

    bool isEmpty() const { return channels.empty() && !submix; }

    // Adds one channel of a group.
    void add(ChannelGroup group, int channel) { channels[group].insert(channel); }

    // Whether the request may be sent to the mixer's incoming port: the port
    // is not 0, every channel and the submix lie in 0 ... 1023, and a request
    // without channels names a submix. A request failing this sends nothing.
    bool isSendable(std::uint16_t totalMixPort) const;

    // The request addresses in sending order: "/sendchan/<group>/<n>" for the
    // groups input, playback, output and their channels in ascending order,
    // then "/sendsubmix/<s>".
    std::vector<std::string> addresses() const;

    // The message sent for one request address: the address with the single
    // argument float32 1.0.
    static OSCMessage message(std::string address);

    // True when sending to `totalMixPort` at the mixer's address would reach
    // the listening socket itself: the port is the one the socket is bound to
    // and the mixer's address is a loopback address (first octet 127).
    // `hostAddress` is in network byte order, as inet_pton stores it.
    static bool reachesOwnSocket(std::uint16_t totalMixPort, std::uint16_t boundPort, std::uint32_t hostAddress);

    // The word a group goes by in request addresses: "input", "playback", "output".
    static const char* groupWord(ChannelGroup group);

    bool operator==(const OSCFaderRequest&) const = default;
};

}  // namespace peakwell
