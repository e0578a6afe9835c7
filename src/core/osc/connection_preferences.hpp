#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/settings_keys.hpp"

namespace peakwell {

// Where the program listens for the mixer's OSC output and where it sends
// its own requests.
struct ConnectionPreferences {
    // The mixer on this computer: the stored host's default.
    static constexpr const char* defaultHost = settings_keys::totalMixHost.defaultValue;
    static constexpr std::uint16_t defaultListenPort = 9001;
    static constexpr std::uint16_t defaultSendPort = 7001;

    // The UDP port the program receives on; absent: no usable receive port.
    std::optional<std::uint16_t> listenPort;
    // The mixer's incoming port for fader requests; absent: no requests are sent.
    std::optional<std::uint16_t> sendPort;
    // Zero-based output channel whose submix faders are requested (0 ... 23).
    long faderSubmix = 0;
    // IPv4 address, dotted quad, of the machine running the mixer.
    std::string totalMixHost = defaultHost;

    bool operator==(const ConnectionPreferences&) const = default;
};

}  // namespace peakwell
