#include "core/platform/interface_addresses.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace peakwell::interface_addresses {

bool isBroadcastAddress(std::uint32_t address) {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return false;
    bool found = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !found; entry = entry->ifa_next) {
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

}  // namespace peakwell::interface_addresses
