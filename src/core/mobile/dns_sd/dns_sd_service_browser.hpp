#pragma once

#include "core/mobile/dns_sd/dns_sd_functions.hpp"
#include "core/mobile/service_browser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Looks for services through the dns_sd.h API: browses for the type,
// resolves each instance found (of the wanted name) to its host and port,
// and asks for that host's IPv4 address. The first address found is the
// result. Each request has its own reference, watched on the main loop.
class DnsSdServiceBrowser final : public ServiceBrowser {
public:
    DnsSdServiceBrowser(MainLoop& loop, DnsSdFunctions functions) : loop_(loop), functions_(functions) {}

    Cancellable find(const std::string& type, const std::optional<std::string>& name,
                     std::function<void(const Result&)> handler) override;

private:
    MainLoop& loop_;
    DnsSdFunctions functions_;
};

}  // namespace peakwell
