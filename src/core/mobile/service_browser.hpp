#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/platform/cancellable.hpp"

namespace peakwell {

// Looks for a DNS-SD service of one type on the local network, resolves the
// first one it finds (optionally only one of a given name) and reports its
// address once.
class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;

    struct Found {
        std::string name;     // the advertised instance name
        std::string address;  // numeric IPv4 or IPv6 address
        std::uint16_t port = 0;
        int interfaceIndex = 0;  // for IPv6 link-local addresses
    };
    // The service found, or a description of why looking failed.
    using Result = std::variant<Found, std::string>;

    // Starts looking for a service of `type` in the default domain. `handler`
    // runs once, on a later turn of the loop, never from inside this call.
    // Dropping the token stops looking; nothing is reported afterwards.
    virtual Cancellable find(const std::string& type, const std::optional<std::string>& name,
                             std::function<void(const Result&)> handler) = 0;
};

}  // namespace peakwell
