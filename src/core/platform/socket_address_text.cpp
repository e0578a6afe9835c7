/*
 * Turns socket addresses into text by picking the concrete sockaddr type from the family field and
 * letting inet_ntop write the digits into a stack buffer sized for the longest IPv6 form, which
 * IPv4 fits as well.
 */
#include "core/platform/socket_address_text.hpp"

namespace peakwell {

std::string socketAddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        const auto port = std::to_string(ntohs(v6.sin6_port));
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            ::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
            return std::string(text) + ":" + port;
        }
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + port;
    }
    return "unknown";
}

std::string hostAddressText(const sockaddr& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (address.sa_family == AF_INET) {
        bytes = &reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    } else if (address.sa_family == AF_INET6) {
        bytes = &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    } else {
        return {};
    }
    // inet_ntop takes the bare address field, not the whole sockaddr, and reads the 4 or 16 bytes
    // the family implies.
    if (::inet_ntop(address.sa_family, bytes, text, sizeof text) == nullptr) return {};
    return text;
}

}  // namespace peakwell
