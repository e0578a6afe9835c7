#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peakwell::interface_addresses {

// Whether some local interface broadcasts to `address` (IPv4, network byte
// order). When the interfaces cannot be listed, nothing counts as one.
bool isBroadcastAddress(std::uint32_t address);

// One address of an interface that is up, in its numeric text form
// ("192.0.2.4", "2001:db8::1").
struct InterfaceAddress {
    std::string text;
    bool ipv6 = false;
    bool loopback = false;
};

// The IPv4 and IPv6 addresses of the interfaces that are up, loopback
// included; none when the interfaces cannot be listed.
std::vector<InterfaceAddress> upAddresses();

// This computer's host name as the system gives it (on some systems a full
// name with its domain); empty when the system does not say.
std::string hostName();

}  // namespace peakwell::interface_addresses
