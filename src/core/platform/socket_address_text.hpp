#pragma once

#include "core/platform/native_socket.hpp"

#include <string>

namespace peakwell {

// "192.0.2.7:5000" or "[2001:db8::1]:5000" for an IPv4 or IPv6 socket
// address (an IPv4-mapped IPv6 address is shown as IPv4); "unknown" for any
// other family. Used in log lines and peer names.
std::string socketAddressText(const sockaddr_storage& address);

// The numeric address alone ("192.0.2.7", "2001:db8::1") of an IPv4 or IPv6
// socket address, as the system writes it; empty for any other family.
std::string hostAddressText(const sockaddr& address);

}  // namespace peakwell
