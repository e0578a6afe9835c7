/*
 * Turns host text into an IPv4 address a single host can have. address() holds all the rules, and
 * isValid() and isLoopback() call it, so they cannot disagree with it.
 */
#include "core/platform/ipv4_host_text.hpp"

#include <string>

#include "core/platform/interface_addresses.hpp"
#include "core/platform/native_socket.hpp"
#include "core/platform/utf8_text.hpp"

namespace peakwell::ipv4_host_text {
namespace {

std::uint8_t firstOctet(std::uint32_t networkOrderAddress) {
    return static_cast<std::uint8_t>(ntohl(networkOrderAddress) >> 24);
}

}  // namespace

std::optional<std::uint32_t> address(std::string_view host) {
    const std::string_view text = utf8_text::trimmed(host);
    // inet_pton() stops at a NUL, so anything after one would go unnoticed.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string terminated(text);
    in_addr parsed{};
    if (::inet_pton(AF_INET, terminated.c_str(), &parsed) != 1) return std::nullopt;
    const std::uint8_t first = firstOctet(parsed.s_addr);
    if (first == 0 || first >= 224) return std::nullopt;
    // This depends on the interfaces at the time of the call, so the same text may be accepted
    // once and refused later.
    if (interface_addresses::isBroadcastAddress(parsed.s_addr)) return std::nullopt;
    return parsed.s_addr;
}

bool isValid(std::string_view host) { return address(host).has_value(); }

bool isLoopback(std::string_view host) {
    const auto parsed = address(host);
    return parsed && isLoopbackAddress(*parsed);
}

bool isLoopbackAddress(std::uint32_t networkOrderAddress) { return firstOctet(networkOrderAddress) == 127; }

}  // namespace peakwell::ipv4_host_text
