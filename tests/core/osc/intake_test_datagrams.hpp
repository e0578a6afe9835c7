#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/osc/global_osc_meters.hpp"
#include "core/osc/osc_fader_request.hpp"
#include "core/osc/osc_message.hpp"
#include "core/osc/osc_packet.hpp"

namespace peakwell::intake_test {

using Bytes = std::vector<std::uint8_t>;

// The datagram of one message (the message must be representable).
inline Bytes datagram(std::string address, std::vector<OSCArgument> arguments = {}) {
    auto bytes = OSCPacket::encode(OSCMessage{std::move(address), std::move(arguments)});
    return bytes ? *bytes : Bytes{};
}

// A bundle (time tag "immediately") holding the given packets in order.
inline Bytes bundle(const std::vector<Bytes>& elements) { return OSCPacket::bundle(elements); }

inline OSCMessage message(std::string address, std::vector<OSCArgument> arguments) {
    return OSCMessage{std::move(address), std::move(arguments)};
}
inline OSCMessage level(std::string address, float value) { return message(std::move(address), {value}); }

// Hands `message` to the meters the way the program does: encoded into a
// datagram, then read in place from it.
inline void receive(GlobalOSCMeters& meters, const OSCMessage& message, double now) {
    const auto bytes = OSCPacket::encode(message);
    ASSERT_TRUE(bytes) << "a message no datagram can hold: " << message.address;
    const auto packet = OSCPacketView::parse(*bytes);
    ASSERT_TRUE(packet) << message.address;
    for (const OSCMessageView& view : *packet) meters.receive(view, now);
}

}  // namespace peakwell::intake_test

namespace peakwell {

// Readable failure messages for requests.
inline void PrintTo(const OSCFaderRequest& request, std::ostream* out) {
    *out << "{";
    for (const auto& address : request.addresses()) *out << " " << address;
    *out << " }";
}

}  // namespace peakwell
