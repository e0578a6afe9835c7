#include "core/platform/interface_addresses.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstring>
#include <vector>

namespace peakwell::interface_addresses {

bool isBroadcastAddress(std::uint32_t address) {
    // Windows lists each address with its prefix length; the broadcast
    // address is the address with every host bit set.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result =
            ::GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                   nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return false;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* socketAddress = unicast->Address.lpSockaddr;
            const unsigned prefix = unicast->OnLinkPrefixLength;
            if (socketAddress == nullptr || socketAddress->sa_family != AF_INET || prefix == 0 || prefix >= 31) {
                continue;
            }
            sockaddr_in ipv4;
            std::memcpy(&ipv4, socketAddress, sizeof ipv4);
            const std::uint32_t hostBits = 0xFFFFFFFFu >> prefix;
            if ((ntohl(ipv4.sin_addr.s_addr) | hostBits) == ntohl(address)) return true;
        }
    }
    return false;
}

}  // namespace peakwell::interface_addresses
