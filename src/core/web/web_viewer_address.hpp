#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/settings_keys.hpp"
#include "core/platform/settings_store.hpp"

namespace peakwell {

// Where the meter page is found: its port, kept in the settings so that a
// bookmark on a phone keeps working, and the addresses shown to the user.
// The program never writes the port: when someone else holds it, the page is
// on another port for that run only, and the kept one is tried again at the
// next start.
struct WebViewerAddress {
    WebViewerAddress() = delete;

    static constexpr const char* portKey = settings_keys::webViewerPort.key;
    // Without a kept port each user of the computer gets one of their own in
    // 29300 … 29399: above every port a browser refuses, below the range the
    // system hands out for outgoing connections, and off the common
    // development ports.
    static constexpr std::uint16_t firstDefaultPort = 29300;
    static constexpr unsigned defaultPortCount = 100;

    // Ports a browser refuses to open (the fetch standard's "bad ports") and
    // ports below 1024 are never used.
    static bool isUsablePort(std::int64_t port);
    static std::uint16_t defaultPort(unsigned userId);
    // The kept port when it is usable, otherwise the user's default.
    static std::uint16_t preferredPort(const SettingsStore& settings, unsigned userId);

    // "http://HOST.local:PORT/" first (when there is a host name), then one
    // "http://ADDRESS:PORT/" per numeric address.
    static std::vector<std::string> urls(const std::string& hostName, const std::vector<std::string>& addresses,
                                         std::uint16_t port);
    // The page's addresses as `peakwell --print-url` and --help show them
    // while the program may not run: none while sharing is off, else those of
    // the kept (or default) port on this computer's names.
    static std::vector<std::string> urlsWhenSharing(const SettingsStore& settings, unsigned userId);
    // This computer's host name (its first label) and its IPv4 addresses on
    // interfaces that are up, loopback left out.
    static std::string localHostName();
    static std::vector<std::string> localAddresses();
};

}  // namespace peakwell
