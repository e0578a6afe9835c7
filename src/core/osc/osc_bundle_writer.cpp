/*
 * Encodes messages in order and closes the current bundle whenever the next message would push its
 * running size past the limit.
 */
#include "core/osc/osc_bundle_writer.hpp"

#include "core/osc/osc_packet.hpp"

namespace peakwell {

std::vector<OSCBundleWriter::Bytes> OSCBundleWriter::pack(const std::vector<OSCMessage>& messages) const {
    constexpr std::size_t headerSize = 16;  // "#bundle" and the time tag
    std::vector<Bytes> datagrams;
    std::vector<Bytes> elements;
    std::size_t size = headerSize;
    for (const auto& message : messages) {
        auto encoded = OSCPacket::encode(message);
        if (!encoded) continue;
        // The 4 is the size field before each element: with a limit of 1400, a 1380-byte message
        // just fits (16 + 4 + 1380).
        if (!elements.empty() && size + 4 + encoded->size() > limit_) {
            datagrams.push_back(OSCPacket::bundle(elements));
            elements.clear();
            size = headerSize;
        }
        size += 4 + encoded->size();
        elements.push_back(std::move(*encoded));
    }
    if (!elements.empty()) datagrams.push_back(OSCPacket::bundle(elements));
    return datagrams;
}

}  // namespace peakwell
