/*
 * Packs OSC messages into as few bundles as their order and the size limit allow.
 */
#include "osc_bundle_writer.hpp"

#include "core/osc/osc_packet.hpp"

namespace peakwell::sim {

namespace {

// Starts each datagram: the "#bundle" string with its closing zero, then time tag 1, which in OSC
// means at once.
constexpr std::uint8_t header[16] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};

void appendSize(OSCBundleWriter::Bytes& out, std::size_t size) {
    // Most significant byte first, as OSC requires: 300 becomes 0, 0, 1, 44.
    const auto value = static_cast<std::uint32_t>(size);
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

std::vector<OSCBundleWriter::Bytes> OSCBundleWriter::pack(const std::vector<OSCMessage>& messages) const {
    std::vector<Bytes> datagrams;
    Bytes current;
    for (const auto& message : messages) {
        const auto encoded = OSCPacket::encode(message);
        if (!encoded) continue;
        // The 4 counts the size field. A message too large for the limit still goes out, in a
        // bundle of its own.
        if (!current.empty() && current.size() + 4 + encoded->size() > limit_) {
            datagrams.push_back(std::move(current));
            current.clear();
        }
        if (current.empty()) current.assign(std::begin(header), std::end(header));
        appendSize(current, encoded->size());
        current.insert(current.end(), encoded->begin(), encoded->end());
    }
    if (!current.empty()) datagrams.push_back(std::move(current));
    return datagrams;
}

}  // namespace peakwell::sim
