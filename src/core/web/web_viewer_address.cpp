/*
 * Chooses the port for the meter page and builds the addresses a viewer can type. A usable port
 * from the settings wins over one derived from the user id, and urlsWhenSharing joins that port
 * with the computer's current name and addresses. The list is worked out from settings and
 * interfaces alone, without asking a running server.
 */
#include "core/web/web_viewer_address.hpp"

#include <algorithm>
#include <array>

#include "core/platform/interface_addresses.hpp"

namespace peakwell {

namespace {

// The fetch standard's list of ports browsers block.
constexpr std::array<std::uint16_t, 82> browserRefusedPorts{
    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,   43,   53,
    69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,  115,  117,  119,  123,
    135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,  514,  515,  526,  530,  531,  532,
    540,  548,  554,  556,  563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659,
    4045, 4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};

}  // namespace

bool WebViewerAddress::isUsablePort(std::int64_t port) {
    // Takes 64 bits so that a stored value is checked before it is narrowed: 65616 would otherwise
    // wrap to 80.
    if (port < 1024 || port > 65535) return false;
    return std::find(browserRefusedPorts.begin(), browserRefusedPorts.end(), port) == browserRefusedPorts.end();
}

std::uint16_t WebViewerAddress::defaultPort(unsigned userId) {
    // The remainder keeps the offset below defaultPortCount, and the same user gets the same port
    // each time.
    return static_cast<std::uint16_t>(firstDefaultPort + userId % defaultPortCount);
}

std::uint16_t WebViewerAddress::preferredPort(const SettingsStore& settings, unsigned userId) {
    const std::int64_t kept = settings.integerForKey(portKey);
    return isUsablePort(kept) ? static_cast<std::uint16_t>(kept) : defaultPort(userId);
}

std::vector<std::string> WebViewerAddress::urls(const std::string& hostName, const std::vector<std::string>& addresses,
                                                std::uint16_t port) {
    std::vector<std::string> urls;
    const std::string suffix = ":" + std::to_string(port) + "/";
    const auto url = [&suffix](const std::string& host) {
        std::string text = "http://";
        text += host;
        text += suffix;
        return text;
    };
    if (!hostName.empty()) urls.push_back(url(hostName + ".local"));
    for (const auto& address : addresses) urls.push_back(url(address));
    return urls;
}

std::vector<std::string> WebViewerAddress::urlsWhenSharing(const SettingsStore& settings, unsigned userId) {
    // With sharing off the list is empty and the interfaces are not queried.
    if (!settings.boolForKey(settings_keys::sharesMobileMeters.key)) return {};
    return urls(localHostName(), localAddresses(), preferredPort(settings, userId));
}

std::string WebViewerAddress::localHostName() {
    const std::string name = interface_addresses::hostName();
    return name.substr(0, name.find('.'));
}

std::vector<std::string> WebViewerAddress::localAddresses() {
    std::vector<std::string> addresses;
    for (auto& address : interface_addresses::upAddresses()) {
        // A loopback address would lead another device back to itself, and an IPv6 literal would
        // need brackets, which urls does not add.
        if (!address.ipv6 && !address.loopback) addresses.push_back(std::move(address.text));
    }
    return addresses;
}

}  // namespace peakwell
