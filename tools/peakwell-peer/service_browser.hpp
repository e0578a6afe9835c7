#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/platform/main_loop.hpp"

namespace peakwell {

// Looks for a DNS-SD service of one type on the local network through the
// Avahi daemon, resolves the first one it finds (optionally only one of a
// given name) and reports its address once.
class ServiceBrowser {
public:
    struct Found {
        std::string name;     // the advertised instance name
        std::string address;  // numeric IPv4 or IPv6 address
        std::uint16_t port = 0;
        int interfaceIndex = 0;  // for IPv6 link-local addresses
    };
    // The service found, or a description of why looking failed.
    using Handler = std::function<void(const std::variant<Found, std::string>&)>;

    ServiceBrowser(MainLoop& loop, std::string type, std::optional<std::string> name, Handler handler);
    ~ServiceBrowser();
    ServiceBrowser(const ServiceBrowser&) = delete;
    ServiceBrowser& operator=(const ServiceBrowser&) = delete;

    // Starts looking; the handler runs once, on a later turn of the loop.
    void start();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace peakwell
