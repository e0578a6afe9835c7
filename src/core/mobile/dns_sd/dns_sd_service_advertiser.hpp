#pragma once

#include "core/mobile/dns_sd/dns_sd_functions.hpp"
#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Advertises services through the dns_sd.h API (Bonjour on macOS and
// Windows; Avahi's compatibility library on Linux), each registration with
// its own reference whose socket the main loop watches.
//
// A name that is already taken on the network is replaced by the service's
// alternative ("Peakwell (2)" with Bonjour, "Peakwell #2" with Avahi),
// and the advertisement continues under it. A service that cannot be
// reached, or is lost, fails the advertisement with its reason.
class DnsSdServiceAdvertiser final : public ServiceAdvertiser {
public:
    DnsSdServiceAdvertiser(MainLoop& loop, DnsSdFunctions functions) : loop_(loop), functions_(functions) {}

    Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) override;

private:
    MainLoop& loop_;
    DnsSdFunctions functions_;
};

}  // namespace peakwell
