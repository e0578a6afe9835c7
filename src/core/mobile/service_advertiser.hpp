#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/platform/cancellable.hpp"

namespace peakwell {

// Announces a TCP service on the local network through DNS-SD.
class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;

    struct Service {
        std::string name;  // instance name, e.g. "Peakwell"
        std::string type;  // e.g. "_peakwell._tcp"
        std::uint16_t port = 0;
    };

    // What became of an advertisement. `registered` may come again after a
    // rename (a name collision makes the advertiser take an alternative name);
    // `failed` is final.
    struct Event {
        enum class Kind { registered, failed };
        Kind kind = Kind::registered;
        std::string name;   // the name actually registered, for `registered`
        std::string error;  // a readable description, for `failed`
    };

    // Starts advertising `service` in the default domain without a TXT
    // record. `handler` runs on the main loop, never from inside this call.
    // Dropping the token withdraws the advertisement; no event follows.
    virtual Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) = 0;
};

}  // namespace peakwell
