#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/mobile/mobile_meter_transport.hpp"

namespace peakwell {

// What sharing is doing, in the one line the tray's tooltip, `peakwell
// --print-url` and the log show: "sharing on 192.0.2.4:29300; not
// advertised: avahi-daemon is not running".
struct SharingStatus {
    bool enabled = false;
    // Where browsers reach the page: this computer's address (or name).
    std::string address;
    // The port the page listens on now; nothing while it is not served.
    std::optional<std::uint16_t> pagePort;
    // The kept (or default) port, which the page has unless someone else
    // holds it.
    std::uint16_t preferredPagePort = 0;
    // The companions' stream, found through DNS-SD or by address and port.
    std::optional<std::uint16_t> companionPort;
    std::optional<MobileMeterAdvertisement> pageAdvertisement;
    std::optional<MobileMeterAdvertisement> companionAdvertisement;

    std::string text() const;

    bool operator==(const SharingStatus&) const = default;
};

}  // namespace peakwell
