/*
 * Turns the command line into a PeerOptions value, or into one message about the first thing found
 * wrong. parse() walks the arguments once from left to right, hands the text of --connect to
 * parseEndpoint() and passes that function's message on unchanged. Nothing is printed and the
 * program is not ended here; the caller gets a variant and decides. A repeated option replaces its
 * earlier value, and the one check that involves two options waits until the arguments have all
 * been read.
 */
#include "peer_options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace peakwell {

// The default of 10 seconds is typed into this text, not taken from PeerOptions::timeout, so a
// change to one needs the same change to the other.
const char* PeerOptions::usage() {
    return "Usage: peakwell-peer [--connect HOST:PORT] [--name NAME] [--once] [--timeout SECONDS]\n"
           "\n"
           "Shows the live meters that a Peakwell host shares on the local network.\n"
           "Without --connect it looks for a host advertised as \"_peakwell._tcp\" (DNS-SD)\n"
           "and connects to the first one it finds.\n"
           "\n"
           "Options:\n"
           "  --connect HOST:PORT  connect to this host instead of looking for one\n"
           "                       (an IPv6 address goes in brackets: [::1]:50123)\n"
           "  --name NAME          when looking: only the host advertised under NAME\n"
           "  --once               print the first fresh frame as text and exit\n"
           "  --timeout SECONDS    how long to look for a host and to wait for the\n"
           "                       connection (default 10)\n"
           "  --help               show this text\n"
           "\n"
           "The meters are redrawn in place on a terminal, and printed as plain text\n"
           "(at most once a second, when they change) otherwise. Quit with Ctrl-C.\n"
           "\n"
           "Exit status: 0 on success, 1 when no host could be found or reached or the\n"
           "stream failed, 2 for invalid arguments.\n";
}

std::variant<PeerOptions::Endpoint, std::string> PeerOptions::parseEndpoint(const std::string& text) {
    std::string host;
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        // For "[::1]:50123" the bracket closes at index 4, so the host is the 3 characters from
        // index 1 ("::1") and the port text starts at index 6. "[::1]" alone ends at the bracket
        // and is refused before text[close + 1] is read.
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return "invalid address \"" + text + "\" (expected [IPV6]:PORT)";
        }
        host = text.substr(1, close - 1);
        portText = std::string_view(text).substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos) return "invalid address \"" + text + "\" (expected HOST:PORT)";
        host = text.substr(0, colon);
        // The split is at the last colon, so "::1:50123" would give the host "::1". A colon left
        // in the host means the address is ambiguous without brackets, hence the refusal.
        if (host.find(':') != std::string::npos) {
            return "invalid address \"" + text + "\" (put an IPv6 address in brackets: [::1]:PORT)";
        }
        portText = std::string_view(text).substr(colon + 1);
    }
    if (host.empty()) return "invalid address \"" + text + "\" (the host is missing)";
    unsigned port = 0;
    // from_chars skips no spaces and stops at the first character that is not a digit, so "80x" is
    // caught by comparing end with the end of the text. Reading into an unsigned lets 70000 parse
    // and then fail the range check instead of wrapping into 16 bits.
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() || port == 0 ||
        port > 65535) {
        return "invalid port \"" + std::string(portText) + "\" (expected 1 to 65535)";
    }
    return Endpoint{host, static_cast<std::uint16_t>(port)};
}

std::variant<PeerOptions, std::string> PeerOptions::parse(int argc, const char* const argv[]) {
    PeerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        std::optional<std::string> inlineValue;
        // "--name=Studio" is split into "--name" and "Studio" at the first equals sign, so the
        // value may contain more of them. Only arguments with two dashes are split: "-h=1" stays
        // whole and ends up as an unknown option.
        if (argument.rfind("--", 0) == 0) {
            const auto equals = argument.find('=');
            if (equals != std::string::npos) {
                inlineValue = argument.substr(equals + 1);
                argument.resize(equals);
            }
        }
        // Calling this may advance i past the next argument, so a branch must call it just once.
        // The next argument is taken as it is, even when it starts with a dash.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < argc) return std::string(argv[++i]);
            return std::nullopt;
        };
        auto takesNoValue = [&]() { return !inlineValue; };

        if (argument == "--help" || argument == "-h") {
            if (!takesNoValue()) return "option " + argument + " takes no value";
            // Parsing goes on after --help, so a mistake elsewhere on the line still yields a
            // message instead of options.
            options.help = true;
        } else if (argument == "--once") {
            if (!takesNoValue()) return "option --once takes no value";
            options.once = true;
        } else if (argument == "--connect") {
            auto text = value();
            if (!text) return "option --connect needs HOST:PORT";
            auto endpoint = parseEndpoint(*text);
            if (auto* message = std::get_if<std::string>(&endpoint)) return *message;
            options.connect = std::get<Endpoint>(endpoint);
        } else if (argument == "--name") {
            auto text = value();
            if (!text || text->empty()) return "option --name needs a service name";
            options.name = *text;
        } else if (argument == "--timeout") {
            auto text = value();
            if (!text) return "option --timeout needs a number of seconds";
            double seconds = 0;
            const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
            // from_chars also accepts "inf" and "nan" for a double, which is why the value must be
            // finite as well as above 0 and at most 86400.
            if (text->empty() || error != std::errc() || end != text->data() + text->size() ||
                !std::isfinite(seconds) || seconds <= 0 || seconds > 86400) {
                return "invalid timeout \"" + *text + "\" (expected seconds, more than 0)";
            }
            options.timeout = seconds;
        } else if (argument.rfind('-', 0) == 0) {
            return "unknown option " + argument;
        } else {
            return "unexpected argument \"" + argument + "\"";
        }
    }
    // Checked after the loop so that the order of the two options makes no difference.
    if (options.connect && options.name) return "--name only applies when looking for a host, not with --connect";
    return options;
}

}  // namespace peakwell
