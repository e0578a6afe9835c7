#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace peakwell {

// A bound, listening, non-blocking TCP socket and the port it got.
struct ListeningSocket {
    int fd = -1;
    std::uint16_t port = 0;
};

// Why no socket could be bound: the text for the log, and whether it was
// only the port that someone else holds (so another port may do).
struct ListeningSocketError {
    std::string text;
    bool addressInUse = false;
};

// Binds a listening socket with no-delay on `address` (a numeric IPv4 or
// IPv6 address; empty: every interface, IPv6 and IPv4 alike where the system
// allows) and `port` (0: one the system chooses). The caller owns the
// descriptor.
std::variant<ListeningSocket, ListeningSocketError> bindListeningSocket(const std::string& address, std::uint16_t port);

}  // namespace peakwell
