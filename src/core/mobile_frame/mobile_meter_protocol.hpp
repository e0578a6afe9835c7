#pragma once

#include <cstddef>

namespace peakwell {

// Constants of the line protocol that carries meter frames to mobile peers.
struct MobileMeterProtocol {
    MobileMeterProtocol() = delete;

    // DNS-SD service type under which the sending side advertises itself.
    static constexpr const char* serviceType = "_peakwell._tcp";
    // Largest accepted line, in bytes, without its terminating newline.
    static constexpr std::size_t maximumLineBytes = 16384;
    // Largest number of channels in one group of a frame.
    static constexpr std::size_t channelsPerGroup = 24;
};

}  // namespace peakwell
