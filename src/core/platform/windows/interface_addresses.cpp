/*
 * Answers questions about this machine's network identity: whether an IPv4 address is a subnet's
 * broadcast address, which addresses are up, and the host name. The two address queries take a
 * fresh adapter list from the system each time and walk its linked entries, keeping the buffer
 * alive meanwhile because the entries point into it. A list that cannot be had reads as no
 * adapters.
 */
#include "core/platform/interface_addresses.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/platform/native_socket.hpp"
#include "core/platform/socket_address_text.hpp"

namespace peakwell::interface_addresses {
namespace {

// The system's list of adapters with their unicast addresses of `family`
// (AF_UNSPEC: both); empty when it cannot be had. The list's entries point
// into the buffer.
std::vector<unsigned char> adapters(ULONG family) {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On overflow the call stores the size it needs in `size`, which the next round allocates. The
    // list can grow between two calls, hence more than one retry, but a bounded number.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result =
            ::GetAdaptersAddresses(family, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                   nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) buffer.clear();
    return buffer;
}

const IP_ADAPTER_ADDRESSES* firstAdapter(const std::vector<unsigned char>& buffer) {
    return buffer.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
}

}  // namespace

// Takes the address in network byte order. Adapters that are down count too, unlike in
// upAddresses().
bool isBroadcastAddress(std::uint32_t address) {
    // Windows lists each address with its prefix length; the broadcast
    // address is the address with every host bit set.
    const auto buffer = adapters(AF_INET);
    for (auto* adapter = firstAdapter(buffer); adapter != nullptr; adapter = adapter->Next) {
        if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* socketAddress = unicast->Address.lpSockaddr;
            const unsigned prefix = unicast->OnLinkPrefixLength;
            // Prefixes 31 and 32 leave no broadcast address, and prefix 0 would make every bit a
            // host bit.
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

// Loopback addresses are included but flagged, so the caller can tell them apart.
std::vector<InterfaceAddress> upAddresses() {
    std::vector<InterfaceAddress> addresses;
    const auto buffer = adapters(AF_UNSPEC);
    for (auto* adapter = firstAdapter(buffer); adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* socketAddress = unicast->Address.lpSockaddr;
            if (socketAddress == nullptr) continue;
            auto text = hostAddressText(*socketAddress);
            if (text.empty()) continue;
            addresses.push_back(
                {std::move(text), socketAddress->sa_family == AF_INET6, adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK});
        }
    }
    return addresses;
}

std::string hostName() {
    native_socket::startUp();  // Winsock answers only once started
    std::array<char, 256> name{};
    // One byte less than the array is offered, so the name stays zero-terminated.
    if (::gethostname(name.data(), static_cast<int>(name.size() - 1)) != 0) return {};
    return name.data();
}

}  // namespace peakwell::interface_addresses
