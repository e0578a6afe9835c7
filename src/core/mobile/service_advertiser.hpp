#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/platform/cancellable.hpp"

namespace peakwell {

// Announces a TCP service on the local network through DNS-SD.
//
// Advertising is a courtesy on top of a server that is reachable by address
// anyway: a listener keeps serving whatever its advertisement does, and only
// tells the user whether the network is told about it.
class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;

    struct Service {
        std::string name;  // instance name, e.g. "Peakwell"
        std::string type;  // e.g. "_peakwell._tcp"
        std::uint16_t port = 0;
    };

    // What became of an advertisement:
    // - `registered`: the service is announced under `name`. It may come
    //   again after a rename (a name collision makes the advertiser take an
    //   alternative name) or after a `waiting`.
    // - `waiting`: not announced for now (`error` says why, e.g. "avahi-daemon
    //   is not running"); the advertiser keeps trying by itself and reports
    //   `registered` once it gets through, `waiting` again with a new reason,
    //   or `failed`. An advertiser that cannot wait may skip this event.
    // - `failed`: final; the advertiser has given up (`error` says why). The
    //   one who asked may ask again later with a new advertise().
    struct Event {
        enum class Kind { registered, waiting, failed };
        Kind kind = Kind::registered;
        std::string name;   // the name actually registered, for `registered`
        std::string error;  // a readable description, for `waiting` and `failed`
    };

    // Starts advertising `service` in the default domain without a TXT
    // record. `handler` runs on the main loop, never from inside this call.
    // Dropping the token withdraws the advertisement; no event follows.
    virtual Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) = 0;
};

}  // namespace peakwell
