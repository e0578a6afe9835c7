#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace peakwell {

// The names a request for the meter page may carry in its Host header: this
// computer's names and addresses. A page on another site that rebinds its own
// name to this computer's address still sends its own name, so it is turned
// away, while a phone that types the numeric address or the .local name gets
// through.
struct LocalRequestHosts {
    // Host names, any case: "studio", "studio.local", a full name
    // "studio.example.org". "localhost" is always taken.
    std::vector<std::string> names;
    // Numeric IPv4 or IPv6 addresses of this computer. Loopback addresses
    // (127.0.0.0/8, ::1) are always taken.
    std::vector<std::string> addresses;

    // Whether `hostHeader` ("studio.local:29342", "192.0.2.4", "[fe80::1]:80")
    // names this computer. An empty or malformed header does not.
    bool accepts(std::string_view hostHeader) const;

    // This computer's names now: its host name (full, first label, first
    // label + ".local") and every address of an interface that is up.
    static LocalRequestHosts ofThisComputer();
};

}  // namespace peakwell
