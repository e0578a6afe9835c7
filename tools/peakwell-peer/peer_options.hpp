#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace peakwell {

// What the user asked peakwell-peer to do.
struct PeerOptions {
    struct Endpoint {
        std::string host;
        std::uint16_t port = 0;
    };

    // A host given on the command line; absent: look for one on the local network.
    std::optional<Endpoint> connect;
    // With discovery: only the service advertised under this name.
    std::optional<std::string> name;
    // Print the first fresh frame as text and exit.
    bool once = false;
    // How long to look for a host and to wait for the connection, in seconds.
    double timeout = 10.0;
    bool help = false;

    // The options, or a message that explains what is wrong with them.
    static std::variant<PeerOptions, std::string> parse(int argc, const char* const argv[]);
    // "HOST:PORT", "[IPV6]:PORT"; absent with a message when malformed.
    static std::variant<Endpoint, std::string> parseEndpoint(const std::string& text);

    static const char* usage();
};

}  // namespace peakwell
