#pragma once

#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Advertises services through the Avahi daemon (over the D-Bus system bus),
// with Avahi's client library running on the main loop. Each advertisement
// has its own client connection. While no daemon runs (none yet, or the one
// there was went away) the advertisement is `waiting` ("avahi-daemon is not
// running") and is made as soon as a daemon appears; it fails only for
// anything else (no system bus, the daemon refusing the service).
//
// A name that is already taken on the network is replaced by Avahi's
// alternative ("Peakwell #2", ...), and the advertisement continues under it.
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    explicit AvahiServiceAdvertiser(MainLoop& loop) : loop_(loop) {}

    Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) override;

private:
    MainLoop& loop_;
};

}  // namespace peakwell
