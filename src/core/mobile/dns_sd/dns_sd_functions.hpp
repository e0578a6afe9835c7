#pragma once

#include <dns_sd.h>

#include <cstdint>
#include <cstring>

namespace peakwell {

// The functions of the dns_sd.h API the program calls, as a table: linked
// into the program (macOS's system library, Avahi's compatibility library
// on Linux) or looked up in Bonjour's library on Windows when the program
// starts. Tests hand in their own.
struct DnsSdFunctions {
    decltype(&DNSServiceRegister) registerService = nullptr;
    decltype(&DNSServiceBrowse) browse = nullptr;
    decltype(&DNSServiceResolve) resolve = nullptr;
    decltype(&DNSServiceQueryRecord) queryRecord = nullptr;
    decltype(&DNSServiceRefSockFD) refSockFD = nullptr;
    decltype(&DNSServiceProcessResult) processResult = nullptr;
    decltype(&DNSServiceRefDeallocate) refDeallocate = nullptr;
};

// The table of the functions linked into the program.
DnsSdFunctions linkedDnsSdFunctions();

// The API takes and gives ports in network byte order (big-endian in memory).
inline std::uint16_t networkOrderPort(std::uint16_t port) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port & 0xff)};
    std::uint16_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
inline std::uint16_t hostOrderPort(std::uint16_t networkPort) {
    unsigned char bytes[2] = {};
    std::memcpy(bytes, &networkPort, sizeof bytes);
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace peakwell
