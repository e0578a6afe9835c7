#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace peakwell::ipv4_host_text {

// The rules for a host given as text, as the user types the mixer's address
// in the settings and as the settings store keeps it: one IPv4 address in
// dotted-quad form, nothing else (no names, no IPv6).

// The host text to its IPv4 address in network byte order (as inet_pton
// stores it), or nothing. Leading and trailing white space and line breaks
// are ignored; only a full dotted quad is accepted; 0.x.x.x, multicast, the
// reserved range, 255.255.255.255 and the broadcast address of any local
// interface are refused.
std::optional<std::uint32_t> address(std::string_view host);
// True when address() accepts the text.
bool isValid(std::string_view host);
// True when address() accepts the text and it is a loopback address.
bool isLoopback(std::string_view host);
// Whether an address (network byte order) lies in 127.0.0.0/8.
bool isLoopbackAddress(std::uint32_t networkOrderAddress);

}  // namespace peakwell::ipv4_host_text
