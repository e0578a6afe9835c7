/*
 * Answers questions about this machine's network interfaces from the list getifaddrs() allocates,
 * and gives its host name. Each walk reads a fresh list, keeps nothing between calls and frees the
 * list before it returns. A list that can't be read gives the same answer as one without a match.
 */
#include "core/platform/interface_addresses.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "core/platform/socket_address_text.hpp"

namespace peakwell::interface_addresses {

bool isBroadcastAddress(std::uint32_t address) {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return false;
    bool found = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !found; entry = entry->ifa_next) {
        // The broadcast field shares its storage with the peer address of point-to-point links, so
        // it may be read as a broadcast address only under this flag.
        if ((entry->ifa_flags & IFF_BROADCAST) == 0) continue;
        const sockaddr* broadcast = entry->ifa_broadaddr;
        if (broadcast == nullptr || broadcast->sa_family != AF_INET) continue;
        sockaddr_in ipv4;
        std::memcpy(&ipv4, broadcast, sizeof ipv4);
        found = ipv4.sin_addr.s_addr == address;
    }
    ::freeifaddrs(interfaces);
    return found;
}

std::vector<InterfaceAddress> upAddresses() {
    std::vector<InterfaceAddress> addresses;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return addresses;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) continue;
        auto text = hostAddressText(*entry->ifa_addr);
        if (text.empty()) continue;
        addresses.push_back(
            {std::move(text), entry->ifa_addr->sa_family == AF_INET6, (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    ::freeifaddrs(interfaces);
    return addresses;
}

std::string hostName() {
    std::array<char, 256> name{};
    // The last byte is held back and stays zero, so a name cut short still ends.
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

}  // namespace peakwell::interface_addresses
