/*
 * Decides whether a Host header names this computer. The header is first reduced to a bare
 * lower-case host; a host that parses as a numeric address is compared only with addresses, and
 * any other only with names. The lists are gathered once by ofThisComputer, so a later change of
 * name or network shows only in a newly built object.
 */
#include "core/web/web_request_host.hpp"

#include "core/platform/native_socket.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "core/platform/interface_addresses.hpp"

namespace peakwell {
namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// An address as bytes, so that differently written forms of one address
// compare equal ("::1" and "0:0::1").
struct Address {
    int family = AF_UNSPEC;
    std::array<unsigned char, 16> bytes{};
    bool operator==(const Address&) const = default;
};

// IPv4 fills only the first four bytes and leaves the rest zero, so whole arrays can be compared;
// the family keeps an IPv4 address from equalling an IPv6 one with the same bytes.
std::optional<Address> parseAddress(const std::string& text) {
    Address address;
    if (::inet_pton(AF_INET, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET;
        return address;
    }
    if (::inet_pton(AF_INET6, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET6;
        return address;
    }
    return std::nullopt;
}

bool isLoopback(const Address& address) {
    if (address.family == AF_INET) return address.bytes[0] == 127;
    static constexpr std::array<unsigned char, 16> ipv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return address.bytes == ipv6Loopback;
}

// The host part of a Host header: without its port, an IPv6 literal without
// its brackets, in lower case, without a final dot; nothing when malformed.
std::optional<std::string> hostPart(std::string_view header) {
    if (header.empty()) return std::nullopt;
    std::string_view host = header;
    std::string_view port;
    if (header.front() == '[') {
        const auto close = header.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = header.substr(1, close - 1);
        const auto rest = header.substr(close + 1);
        if (!rest.empty()) {
            // After the bracket only a port may follow: "[::1]:80" passes, "[::1]80" does not.
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const auto colon = header.find(':'); colon != std::string_view::npos) {
        host = header.substr(0, colon);
        port = header.substr(colon + 1);
        // A second colon means an IPv6 literal without brackets, such as "fe80::1", where host and
        // port cannot be told apart.
        if (port.find(':') != std::string_view::npos) return std::nullopt;
    }
    // An empty port passes, so "studio:" yields "studio".
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    // Only one dot is dropped: "studio.local." matches "studio.local", and "." alone ends up empty
    // and is refused.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty()) return std::nullopt;
    return lowered(host);
}

}  // namespace

bool LocalRequestHosts::accepts(std::string_view hostHeader) const {
    const auto host = hostPart(hostHeader);
    if (!host) return false;
    if (const auto address = parseAddress(*host)) {
        if (isLoopback(*address)) return true;
        // A listed address that does not parse gives an empty optional, which never equals the
        // parsed one.
        return std::any_of(addresses.begin(), addresses.end(),
                           [&](const std::string& local) { return parseAddress(local) == address; });
    }
    if (*host == "localhost") return true;
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return lowered(name) == *host; });
}

LocalRequestHosts LocalRequestHosts::ofThisComputer() {
    LocalRequestHosts hosts;
    if (const std::string full = interface_addresses::hostName(); !full.empty()) {
        // Without a dot, find gives npos and the label is the whole name, so the check below
        // avoids listing it twice.
        const std::string label = full.substr(0, full.find('.'));
        hosts.names = {label, label + ".local"};
        if (full != label) hosts.names.push_back(full);
    }
    for (auto& address : interface_addresses::upAddresses()) hosts.addresses.push_back(std::move(address.text));
    return hosts;
}

}  // namespace peakwell
