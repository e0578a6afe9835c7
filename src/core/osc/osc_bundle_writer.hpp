#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/osc/osc_message.hpp"

namespace peakwell {

// Packs messages into OSC bundles (time tag "immediately"), the way the
// mixer sends its level stream: as many messages per datagram as fit under a
// size limit, in order. Used by the stand-in mixer and the intake benchmarks.
class OSCBundleWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit OSCBundleWriter(std::size_t datagramLimit = 1400) : limit_(datagramLimit) {}

    // The datagrams carrying `messages`; a message that cannot be encoded is
    // left out, and one larger than the limit gets a bundle of its own.
    std::vector<Bytes> pack(const std::vector<OSCMessage>& messages) const;

private:
    std::size_t limit_;
};

}  // namespace peakwell
