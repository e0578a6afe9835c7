#pragma once

#include "core/mobile/service_browser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Looks for services through the Avahi daemon (over the D-Bus system bus),
// with Avahi's client library running on the main loop; each search has its
// own client connection.
class AvahiClientServiceBrowser final : public ServiceBrowser {
public:
    explicit AvahiClientServiceBrowser(MainLoop& loop) : loop_(loop) {}

    Cancellable find(const std::string& type, const std::optional<std::string>& name,
                     std::function<void(const Result&)> handler) override;

private:
    MainLoop& loop_;
};

}  // namespace peakwell
