/*
 * Turns the command line into checked simulator options, or into a help request or an error
 * message. parseOptions walks the arguments once, and small helpers fetch each option's value,
 * check its range and store it only when it is good. The first problem ends parsing. Checks that
 * span several options, such as stereo pairs against channel counts, wait until the walk is over,
 * so the order of options does not matter to them.
 */
#include "sim_options.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

#include "core/platform/native_socket.hpp"

namespace peakwell::sim {

namespace {

// The whole text has to be a number: an empty text, "12x", "+5" and a value too large for long all
// give nothing. Negative numbers do pass, so callers check the range themselves.
std::optional<long> parseInteger(const std::string& text) {
    long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto result = std::from_chars(begin, end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

std::optional<double> parseNumber(const std::string& text) {
    // Letting through digits and dots alone keeps out signs, exponents and words such as "inf" and
    // "nan", which from_chars would accept.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at a second dot, so "1.2.3" leaves text over and is refused here.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool isLoopbackAddress(const std::string& text) {
    in_addr address{};
    // Takes dotted IPv4 numbers and looks up no names, so "localhost" is refused.
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

// Unlike the OSC requests, the command line takes both the short and the long group names.
std::optional<ChannelGroup> groupNamed(const std::string& word) {
    if (word == "in" || word == "input") return ChannelGroup::input;
    if (word == "pb" || word == "playback") return ChannelGroup::playback;
    if (word == "out" || word == "output") return ChannelGroup::output;
    return std::nullopt;
}

std::string groupPlural(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return "inputs";
        case ChannelGroup::playback: return "playbacks";
        case ChannelGroup::output: return "outputs";
    }
    return "channels";
}

// "in:0,out:0,out:4" or "none".
std::optional<std::map<ChannelGroup, std::set<int>>> parseStereo(const std::string& text) {
    std::map<ChannelGroup, std::set<int>> pairs;
    if (text == "none") return pairs;
    std::stringstream items(text);
    std::string item;
    // Tells an empty list from a real one: empty text yields no items and is refused, which leaves
    // "none" as the way to ask for no pairs.
    bool any = false;
    while (std::getline(items, item, ',')) {
        const auto colon = item.find(':');
        // An empty item, as in ",in:0", has no colon and is refused. A single comma at the end
        // yields no further item and passes.
        if (colon == std::string::npos) return std::nullopt;
        const auto group = groupNamed(item.substr(0, colon));
        const auto channel = parseInteger(item.substr(colon + 1));
        // The right channel is the left plus one, so the highest left is two below the maximum
        // count: 1022 for 1024 channels.
        if (!group || !channel || *channel < 0 || *channel > maximumChannels - 2) return std::nullopt;
        // A pair listed twice is stored once.
        pairs[*group].insert(static_cast<int>(*channel));
        any = true;
    }
    if (!any) return std::nullopt;
    return pairs;
}

}  // namespace

// The defaults and limits in this text are written out by hand, so a change to an option's default
// or range has to be repeated here.
std::string usageText() {
    return R"(Usage: peakwell-sim [OPTION]...
A stand-in for TotalMix FX's Global OSC output, for trying Peakwell without the
mixer. It sends status and level messages to the program's receive port and
answers the program's fader requests, all over loopback.

Where to send and listen (loopback addresses 127.x.x.x only):
  --host ADDR            address the program listens on (default 127.0.0.1)
  --port N               the program's receive port, TotalMix FX's outgoing
                         port (default 9001)
  --from ADDR            this stand-in's own address, the TotalMix FX host the
                         program is set to (default 127.0.0.1)
  --incoming-port N      port this stand-in takes requests on, TotalMix FX's
                         incoming port (default 7001; 0 picks a free port)

What to send:
  --device NAME          device name sent as /status/device (default
                         "Peakwell Sim")
  --inputs N             input channels with levels (default 8, at most 1024)
  --playbacks N          playback channels with levels (default 8)
  --outputs N            output channels with levels (default 8)
  --rate HZ              level updates per second (default 30)
  --status-interval S    seconds between status messages (default 1)
  --stereo LIST          linked stereo pairs, each given by its left channel
                         (numbered from 0): for example in:0,pb:2,out:0; or
                         "none" (default in:0,out:0)
  --fixed-levels         steady levels instead of moving signals: channel n
                         sends -(n+1) dBFS on inputs, -(n+21) on playbacks and
                         -(n+41) on outputs
  --no-levels            send status messages but no levels
  --no-levels-after S    stop the levels S seconds after starting
  --disconnected         report /status/connection 0 (TotalMix FX offline)
  --silent               send nothing at all, not even answers to requests
  --silent-after S       fall silent S seconds after starting
  --duration S           quit after S seconds (default: run until stopped)

Answers to requests (sent to --host and --port):
  /sendchan/<group>/<n>  the channel's stereo flag (/input/<n>/stereo ...);
                         outputs also their fader, /output/<n>/volume, at
                         -(n+0.25) dB
  /sendsubmix/<s>        every input and playback fader of submix s:
                         /mix/in/<n>/<s>/fader at -(n+s) dB and
                         /mix/pb/<n>/<s>/fader at -(n+s+0.5) dB

Other options:
  --verbose              print every request received and every phase change
  --commands             read commands from standard input, one per line:
                         levels on|off, silent on|off, connection 0|1,
                         device NAME, quit
  --help                 show this help and exit

Signals while running: SIGUSR1 stops or resumes the levels, SIGUSR2 falls
silent or resumes, SIGHUP toggles the reported connection; SIGINT and SIGTERM
quit. The first line printed names the address and port requests are taken on.
Exit status: 0 when done, 1 when the socket cannot be opened, 2 for a bad
command line.
)";
}

// The result has one of three shapes: help set, error filled, or options present. Options are
// copied in at the very end, so a caller that finds them knows every check has passed.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    SimOptions options;
    ParsedOptions result;
    bool stereoGiven = false;

    // Returns a copy of the result with the message in it and options still empty.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        // Splits "--name=value" at the first equals sign, so "--device=a=b" names the device
        // "a=b". Arguments without the two leading dashes are left whole.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        // Gives the inline value if there is one, else consumes the next argument by moving i. It
        // must therefore be called at most once per option. The next argument is taken whatever it
        // looks like: "--device --silent" names the device "--silent".
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        // True when no value was attached, which is what a plain switch requires; "--silent=1" is
        // refused.
        auto flag = [&]() { return !inlineValue.has_value(); };

        // Like the helpers after it, returns an error message, or nothing on success, and leaves
        // the target alone when the value is bad.
        auto port = [&](std::uint16_t& target, bool allowZero) -> std::optional<std::string> {
            const auto text = value();
            if (!text) return "option " + name + " needs a port number";
            const auto number = parseInteger(*text);
            // The range is checked while the number is still a long; narrowed first, 70000 would
            // turn into port 4464.
            if (!number || *number < (allowZero ? 0 : 1) || *number > 65535) {
                return "invalid port for " + name + ": '" + *text + "' (expected " + (allowZero ? "0" : "1") +
                       " to 65535)";
            }
            target = static_cast<std::uint16_t>(*number);
            return std::nullopt;
        };
        auto loopback = [&](std::string& target) -> std::optional<std::string> {
            const auto text = value();
            if (!text) return "option " + name + " needs an address";
            // Both addresses go through this check, which keeps the simulator's traffic on the
            // local machine.
            if (!isLoopbackAddress(*text)) {
                return "refusing address '" + *text + "' for " + name +
                       ": only loopback addresses (127.0.0.0/8) are allowed";
            }
            target = *text;
            return std::nullopt;
        };
        auto count = [&](ChannelGroup group) -> std::optional<std::string> {
            const auto text = value();
            if (!text) return "option " + name + " needs a channel count";
            const auto number = parseInteger(*text);
            // Zero is allowed and leaves the group without channels.
            if (!number || *number < 0 || *number > maximumChannels) {
                return "invalid channel count for " + name + ": '" + *text + "' (expected 0 to 1024)";
            }
            options.channels[group] = static_cast<int>(*number);
            return std::nullopt;
        };
        auto seconds = [&](double minimum, bool inclusive,
                           std::optional<double>& target) -> std::optional<std::string> {
            const auto text = value();
            if (!text) return "option " + name + " needs a number of seconds";
            const auto number = parseNumber(*text);
            // The inclusive flag decides whether the minimum itself is accepted: --silent-after
            // may be 0, while --duration has to be above it. The upper bound is a million seconds.
            if (!number || (inclusive ? *number < minimum : *number <= minimum) || *number > 1e6) {
                return "invalid number of seconds for " + name + ": '" + *text + "'";
            }
            target = *number;
            return std::nullopt;
        };

        std::optional<std::string> problem;
        if (name == "--help" || name == "-h") {
            // Help returns at once, so mistakes further along the command line go unreported,
            // while one before it has already ended parsing.
            if (!flag()) return fail("option --help takes no value");
            result.help = true;
            return result;
        } else if (name == "--host") {
            problem = loopback(options.host);
        } else if (name == "--from") {
            problem = loopback(options.from);
        } else if (name == "--port") {
            // Port 0 cannot be sent to, so it is refused here; for --incoming-port below it asks
            // the system for a free port.
            problem = port(options.port, false);
        } else if (name == "--incoming-port") {
            problem = port(options.incomingPort, true);
        } else if (name == "--inputs") {
            problem = count(ChannelGroup::input);
        } else if (name == "--playbacks") {
            problem = count(ChannelGroup::playback);
        } else if (name == "--outputs") {
            problem = count(ChannelGroup::output);
        } else if (name == "--device") {
            const auto text = value();
            if (!text) {
                problem = "option --device needs a name";
            } else if (text->empty() || text->find('\0') != std::string::npos) {
                problem = "the device name must not be empty";
            } else {
                options.device = *text;
            }
        } else if (name == "--rate") {
            const auto text = value();
            // The text and the parsed number are kept apart so that a missing value and a bad one
            // get different messages.
            const auto rate = text ? parseNumber(*text) : std::nullopt;
            if (!text) {
                problem = "option --rate needs a number of updates per second";
            } else if (!rate || *rate <= 0 || *rate > 1000) {
                problem =
                    "invalid rate for --rate: '" + *text + "' (expected updates per second, above 0 and at most 1000)";
            } else {
                options.rate = *rate;
            }
        } else if (name == "--status-interval") {
            // The helper fills an optional, while the interval in the options is a plain value, so
            // it passes through a local. The minimum of 0.01 s allows at most 100 status messages
            // a second.
            std::optional<double> interval;
            problem = seconds(0.01, true, interval);
            if (!problem) options.statusInterval = *interval;
        } else if (name == "--stereo") {
            const auto text = value();
            const auto pairs = text ? parseStereo(*text) : std::nullopt;
            if (!text) {
                problem = "option --stereo needs a list such as in:0,out:0";
            } else if (!pairs) {
                problem = "invalid stereo list '" + *text +
                          "' (expected GROUP:N items separated by commas, GROUP one of in, pb, out, N from 0 "
                          "to 1022, or none)";
            } else {
                options.stereo = *pairs;
                // Remembered because pairs the user asked for are checked more strictly below than
                // the default ones.
                stereoGiven = true;
            }
        } else if (name == "--no-levels-after") {
            // Stays empty unless the option is given, and main then sets no timer for it.
            problem = seconds(0, true, options.noLevelsAfter);
        } else if (name == "--silent-after") {
            problem = seconds(0, true, options.silentAfter);
        } else if (name == "--duration") {
            problem = seconds(0, false, options.duration);
        } else if (name == "--fixed-levels" || name == "--no-levels" || name == "--disconnected" ||
                   name == "--silent" || name == "--verbose" || name == "--commands") {
            if (!flag()) {
                problem = "option " + name + " takes no value";
            } else if (name == "--fixed-levels") {
                options.fixedLevels = true;
            } else if (name == "--no-levels") {
                options.levels = false;
            } else if (name == "--disconnected") {
                options.connected = false;
            } else if (name == "--silent") {
                options.silent = true;
            } else if (name == "--verbose") {
                options.verbose = true;
            } else {
                options.commands = true;
            }
        } else if (name.rfind('-', 0) == 0) {
            problem = "unknown option '" + name + "'";
        } else {
            problem = "unexpected argument '" + name + "'";
        }
        // Each branch leaves its problem here, so the first bad argument stops the walk.
        if (problem) return fail(*problem);
    }

    // Pairs given on the command line must fit the channels sent; the
    // default pairs are simply left out when they do not.
    for (auto& [group, lefts] : options.stereo) {
        // Walks a copy of the set, because erasing from the set being walked would invalidate the
        // loop's iterator.
        for (int left : std::set<int>(lefts)) {
            // The right channel has to exist as well. With --inputs 1 the pair at 0 needs channel
            // 1, and 0 + 1 is not below 1: the default pair is dropped, while an explicit in:0 is
            // an error.
            if (left + 1 < options.channels[group]) continue;
            if (!stereoGiven) {
                lefts.erase(left);
                continue;
            }
            return fail("stereo pair " + std::to_string(left) + "/" + std::to_string(left + 1) + " of the " +
                        groupPlural(group) + " lies outside the " + std::to_string(options.channels[group]) + " sent");
        }
    }
    // With both the same, the simulator would send its messages to its own socket. An incoming
    // port of 0 passes, since the target port is at least 1.
    if (options.host == options.from && options.port == options.incomingPort) {
        return fail("--port and --incoming-port must differ when --host and --from are the same address");
    }
    result.options = options;
    return result;
}

}  // namespace peakwell::sim
