#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/osc/osc_message.hpp"
#include "core/osc/osc_packet_view.hpp"

namespace peakwell {

// The OSC 1.0 packet codec: one UDP datagram to the messages it carries, one
// message to the bytes of a datagram. Stateless; safe on any thread.
//
// Accepted argument type tags: i h f d s S b T F N I ("S" reads as a string).
// Bundles are flattened depth-first; their time tags are read and ignored;
// a message may lie inside at most 8 nested bundles. Strings must be valid
// UTF-8 with zero padding, and nothing may follow a message's last argument.
//
// For the hot path, OSCPacketView::parse() checks a datagram and then walks
// its messages in place without allocating; decode() is built on it.
class OSCPacket {
public:
    OSCPacket() = delete;

    // All messages of the datagram in wire order, or nothing (not an empty
    // list) when it is invalid anywhere. An empty bundle yields an empty list.
    static std::optional<std::vector<OSCMessage>> decode(std::span<const std::uint8_t> datagram);

    // The datagram for one message, or nothing when the message cannot be
    // represented: an address that does not begin with "/" or holds a NUL
    // byte, a string argument holding a NUL byte, text that is not valid
    // UTF-8, or a blob longer than 2,147,483,647 bytes.
    static std::optional<std::vector<std::uint8_t>> encode(const OSCMessage& message);

    // A bundle with the time tag "immediately" holding `elements` (encoded
    // messages or bundles) in order, each behind its size in bytes.
    static std::vector<std::uint8_t> bundle(const std::vector<std::vector<std::uint8_t>>& elements);
    // The bundle of the given messages, or nothing when one of them cannot
    // be represented (see encode).
    static std::optional<std::vector<std::uint8_t>> encodeBundle(const std::vector<OSCMessage>& messages);
};

}  // namespace peakwell
