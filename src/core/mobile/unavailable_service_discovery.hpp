#pragma once

#include <string>

#include "core/mobile/service_advertiser.hpp"
#include "core/mobile/service_browser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Where the computer has no DNS-SD service at all: every advertisement fails,
// on a later turn of the loop, with `reason`, and a server that asked for it
// stays reachable by its address.
class UnavailableServiceAdvertiser final : public ServiceAdvertiser {
public:
    UnavailableServiceAdvertiser(MainLoop& loop, std::string reason) : loop_(loop), reason_(std::move(reason)) {}

    Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) override;

private:
    MainLoop& loop_;
    std::string reason_;
};

// The same for looking: every search fails with `reason`.
class UnavailableServiceBrowser final : public ServiceBrowser {
public:
    UnavailableServiceBrowser(MainLoop& loop, std::string reason) : loop_(loop), reason_(std::move(reason)) {}

    Cancellable find(const std::string& type, const std::optional<std::string>& name,
                     std::function<void(const Result&)> handler) override;

private:
    MainLoop& loop_;
    std::string reason_;
};

}  // namespace peakwell
