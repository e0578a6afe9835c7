/*
 * Plays the mixer's side of an OSC conversation over one UDP socket. After start(), two timers
 * push status and levels while a watch on the socket decodes requests and sends back what
 * answers() computes for them. The setters change flags in options_ that the senders test on each
 * call, so the timers keep running while output is held back. Outgoing messages pass through
 * send(), which packs them into bundles for one fixed destination, whoever asked. Levels and
 * answers are static functions of the options and their arguments, so they can be computed without
 * a running simulator.
 */
#include "mixer_simulator.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_text.hpp"
#include "core/platform/native_socket.hpp"

namespace peakwell::sim {

namespace {

// The short spelling, used in /level and /mix addresses; the stereo addresses take the long one
// from stereoWord. The return after the switch covers a value outside the enumeration.
const char* levelWord(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return "in";
        case ChannelGroup::playback: return "pb";
        case ChannelGroup::output: return "out";
    }
    return "in";
}

const char* stereoWord(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return "input";
        case ChannelGroup::playback: return "playback";
        case ChannelGroup::output: return "output";
    }
    return "input";
}

// Requests name groups by the long words alone, so "in" or "pb" gives nothing and the request
// stays unanswered.
std::optional<ChannelGroup> groupOfRequestWord(std::string_view word) {
    if (word == "input") return ChannelGroup::input;
    if (word == "playback") return ChannelGroup::playback;
    if (word == "output") return ChannelGroup::output;
    return std::nullopt;
}

// A pair is stored under its left channel alone: with in:0 linked, input 0 gives true and input 1,
// its right half, gives false.
bool isLinkedLeft(const SimOptions& options, ChannelGroup group, int channel) {
    const auto found = options.stereo.find(group);
    return found != options.stereo.end() && found->second.count(channel) != 0;
}

// The channel whose fader a channel shows: the left one of a linked pair.
int faderChannel(const SimOptions& options, ChannelGroup group, int channel) {
    // With in:0 linked, channels 0 and 1 both give 0, while channel 2 gives 2. Channel 0 has no
    // left neighbour, hence the test before subtracting.
    return channel > 0 && isLinkedLeft(options, group, channel - 1) ? channel - 1 : channel;
}

int channelCount(const SimOptions& options, ChannelGroup group) {
    const auto found = options.channels.find(group);
    return found == options.channels.end() ? 0 : found->second;
}

std::string describe(const OSCMessage& message) {
    std::string line = message.address;
    for (const auto& argument : message.arguments) {
        line += ' ';
        // Picks the text by the argument's type at compile time. Strings are cut to 64 characters
        // and blobs shown by size, which keeps a log line short whatever a request carries.
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    line += osc_text::floatText(value);
                } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
                    line += std::to_string(value);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    line += osc_text::quoted(osc_text::prefixCharacters(value, 64));
                } else if constexpr (std::is_same_v<T, OSCBlob>) {
                    line += "(" + std::to_string(value.size()) + " bytes)";
                } else if constexpr (std::is_same_v<T, bool>) {
                    line += value ? "T" : "F";
                } else if constexpr (std::is_same_v<T, OSCNull>) {
                    line += "N";
                } else {
                    line += "I";
                }
            },
            argument);
    }
    return line;
}

}  // namespace

// Only stores its arguments; nothing is sent or read before start(). The receive buffer of 65,536
// bytes is larger than any UDP datagram over IPv4, so no request is cut short.
MixerSimulator::MixerSimulator(MainLoop& loop, SimOptions options, int socket, sockaddr_in destination,
                               std::ostream& log)
    : loop_(loop),
      options_(std::move(options)),
      socket_(socket),
      destination_(destination),
      log_(log),
      buffer_(65'536) {}

void MixerSimulator::start() {
    // Has to come before the first sendStatus(), which counts its time from here.
    startTime_ = loop_.now();
    sendStatus();
    sendStereo();
    // The rate must be above zero, which parseOptions ensures; 30 gives a tick about every 33 ms.
    levelTimer_ = loop_.repeatEvery(1.0 / options_.rate, [this] { sendLevels(); });
    statusTimer_ = loop_.repeatEvery(options_.statusInterval, [this] { sendStatus(); });
    requestWatch_ = loop_.watchReadable(socket_, [this] { receiveRequests(); });
}

void MixerSimulator::setLevels(bool on) {
    // Setting the present state again is ignored, so it logs nothing. The level timer runs on
    // either way and sendLevels() looks at the flag at each tick.
    if (options_.levels == on) return;
    options_.levels = on;
    note(on ? "levels resumed" : "levels stopped; status continues");
}

void MixerSimulator::setSilent(bool on) {
    if (options_.silent == on) return;
    options_.silent = on;
    note(on ? "silent: sending nothing" : "sending again");
    // The flag is already cleared here, as both senders return at once while silent. Sending now
    // brings the program up to date without waiting for the status timer.
    if (!on) {
        sendStatus();
        sendStereo();
    }
}

void MixerSimulator::setConnected(bool connected) {
    if (options_.connected == connected) return;
    options_.connected = connected;
    note(connected ? "connection 1" : "connection 0: disconnected");
    // Status goes out for both directions, because it is how the program learns of a
    // disconnection. The stereo flags follow only on connecting; sendStereo() drops them
    // otherwise.
    sendStatus();
    if (connected) sendStereo();
}

void MixerSimulator::setDevice(std::string name) {
    // While silent the new name is stored and logged but not sent; the status sent on leaving
    // silence carries it.
    if (name.empty() || name == options_.device) return;
    options_.device = std::move(name);
    note("device name " + osc_text::quoted(options_.device));
    sendStatus();
    sendStereo();
}

void MixerSimulator::note(const std::string& line) { log_ << "peakwell-sim: " << line << std::endl; }

float MixerSimulator::level(const SimOptions& options, ChannelGroup group, int channel, double time) {
    const int groupIndex = channel_group::index(group);
    // With group indexes 0, 1 and 2, input 0 gives -1, playback 0 gives -21 and output 2 gives
    // -43. This is tested before the silent channels, so with fixed levels every channel has a
    // finite value.
    if (options.fixedLevels) return static_cast<float>(-(channel + 1 + 20 * groupIndex));
    // Hits channels 5, 11, 17 and so on in each group; minus infinity is the decibel value of no
    // signal at all.
    if (channel % 6 == 5) return -std::numeric_limits<float>::infinity();  // a silent channel

    const double twoPi = 2.0 * std::numbers::pi;
    // Frequencies run from 0.07 to 0.148 Hz over seven steps, and the phase differs by channel and
    // group, so that the meters do not move in step.
    const double frequency = 0.07 + 0.013 * (channel % 7);
    const double phase = channel * 0.7 + groupIndex * 1.3;
    // The swell spans -42 to -18 and the flicker adds up to 1.5 either way, so the sum stays
    // between -43.5 and -16.5 before outputs gain 6.
    double value = -30.0 + 12.0 * std::sin(twoPi * frequency * time + phase);  // a slow swell
    value += 1.5 * std::sin(twoPi * 3.1 * time + channel);                     // and a flicker
    if (group == ChannelGroup::output) value += 6.0;

    // Now and then a short burst that dies away.
    const double period = 2.5 + (channel % 5) * 0.9 + groupIndex * 0.4;
    // Time since the last burst began, wrapping at the channel's period. Input 0 has a period of
    // 2.5 s: its burst starts at -2, is at -11 after 0.3 s and ends near -20 at 0.6 s. Taking the
    // maximum lets the swell show through once it is louder.
    const double sinceBurst = std::fmod(time + channel * 0.37 + groupIndex * 1.1, period);
    if (sinceBurst < 0.6) value = std::max(value, -2.0 - sinceBurst * 30.0);
    return static_cast<float>(std::min(value, 0.0));
}

// Looks at the request's address and ignores its arguments. A malformed address, an unknown group
// or a number out of range gives an empty list, which the caller treats as no answer.
std::vector<OSCMessage> MixerSimulator::answers(const SimOptions& options, const OSCMessage& request) {
    std::vector<OSCMessage> result;
    const std::string_view address = request.address;

    constexpr std::string_view channelPrefix = "/sendchan/";
    constexpr std::string_view submixPrefix = "/sendsubmix/";
    if (address.rfind(channelPrefix, 0) == 0) {
        const auto rest = address.substr(channelPrefix.size());
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) return result;
        const auto group = groupOfRequestWord(rest.substr(0, slash));
        const auto channel = osc_text::parseDecimal(rest.substr(slash + 1));
        // The range is checked before the number is narrowed to int below.
        if (!group || !channel || *channel < 0 || *channel >= channelCount(options, *group)) return result;
        const int n = static_cast<int>(*channel);
        const std::string name = std::to_string(n);
        result.push_back(OSCMessage{"/" + std::string(stereoWord(*group)) + "/" + name + "/stereo",
                                    {OSCArgument(isLinkedLeft(options, *group, n) ? 1.0f : 0.0f)}});
        // With out:0 linked, a request for output 1 gives a stereo flag of 0, since it is the
        // right half, and a volume of -0.25, taken from channel 0.
        if (*group == ChannelGroup::output) {
            const int source = faderChannel(options, *group, n);
            result.push_back(OSCMessage{"/output/" + name + "/volume", {OSCArgument(-(source + 0.25f))}});
        }
        return result;
    }
    if (address.rfind(submixPrefix, 0) == 0) {
        const auto submix = osc_text::parseDecimal(address.substr(submixPrefix.size()));
        // The submix is held to 0 to 1023 but not compared with the number of outputs, so one
        // beyond those being simulated is answered too.
        if (!submix || *submix < 0 || *submix > 1023) return result;
        const std::string s = std::to_string(*submix);
        for (ChannelGroup group : {ChannelGroup::input, ChannelGroup::playback}) {
            const float offset = group == ChannelGroup::playback ? 0.5f : 0.0f;
            for (int n = 0; n < channelCount(options, group); ++n) {
                const int source = faderChannel(options, group, n);
                // Each fader has a predictable value: unlinked playback 3 in submix 2 gives -(3 +
                // 2 + 0.5) = -5.5, and input 3 gives -5. The half step tells the two groups apart.
                const float db = -(static_cast<float>(source + *submix) + offset);
                result.push_back(
                    OSCMessage{"/mix/" + std::string(levelWord(group)) + "/" + std::to_string(n) + "/" + s + "/fader",
                               {OSCArgument(db)}});
            }
        }
    }
    return result;
}

// Still sent while disconnected, with connection 0 and without the DSP load. The load drifts
// slowly between 0.09 and 0.15.
void MixerSimulator::sendStatus() {
    if (options_.silent) return;
    const double time = loop_.now() - startTime_;
    const float load = static_cast<float>(0.12 + 0.03 * std::sin(time * 0.5));
    std::vector<OSCMessage> messages{
        OSCMessage{"/status/device", {OSCArgument(options_.device)}},
        OSCMessage{"/status/connection", {OSCArgument(options_.connected ? 1.0f : 0.0f)}},
    };
    if (options_.connected) messages.push_back(OSCMessage{"/status/dsp", {OSCArgument(load)}});
    send(messages);
}

void MixerSimulator::sendStereo() {
    if (options_.silent || !options_.connected) return;
    std::vector<OSCMessage> messages;
    for (ChannelGroup group : channel_group::allCases) {
        // The last channel of a group has no right neighbour and cannot be a left one, so it is
        // skipped; a group of one or none adds nothing.
        for (int n = 0; n + 1 < channelCount(options_, group); ++n) {
            messages.push_back(OSCMessage{"/" + std::string(stereoWord(group)) + "/" + std::to_string(n) + "/stereo",
                                          {OSCArgument(isLinkedLeft(options_, group, n) ? 1.0f : 0.0f)}});
        }
    }
    send(messages);
}

void MixerSimulator::sendLevels() {
    if (options_.silent || !options_.levels || !options_.connected) return;
    // Read once per tick, so that all channels show the same instant.
    const double time = loop_.now() - startTime_;
    std::vector<OSCMessage> messages;
    for (ChannelGroup group : channel_group::allCases) {
        for (int n = 0; n < channelCount(options_, group); ++n) {
            messages.push_back(OSCMessage{"/level/" + std::string(levelWord(group)) + "/" + std::to_string(n),
                                          {OSCArgument(level(options_, group, n, time))}});
        }
    }
    send(messages);
}

void MixerSimulator::receiveRequests() {
    // Takes at most 64 reads per wakeup, so a flood of requests cannot keep the loop from its
    // timers.
    for (int read = 0; read < 64; ++read) {
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const long received = native_socket::receiveFrom(socket_, buffer_.data(), buffer_.size(),
                                                         reinterpret_cast<sockaddr*>(&sender), &length);
        // An interrupted read is tried again within the same limit; any other failure, including
        // an empty queue, ends this round.
        if (received < 0) {
            if (native_socket::interrupted(native_socket::lastError())) continue;
            return;
        }
        char from[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &sender.sin_addr, from, sizeof from);
        const std::string origin = std::string(from) + ":" + std::to_string(ntohs(sender.sin_port));
        const auto messages =
            OSCPacket::decode(std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(received)));
        if (!messages) {
            if (options_.verbose) note("from " + origin + ": not OSC (" + std::to_string(received) + " bytes)");
            continue;
        }
        for (const auto& message : *messages) {
            // Computed even when it will not be sent, though the verbose line then names silence
            // or disconnection as the reason before it looks at the reply.
            const auto reply = answers(options_, message);
            if (options_.verbose) {
                std::string line = "from " + origin + ": " + describe(message);
                if (options_.silent) {
                    line += "  (silent: not answered)";
                } else if (!options_.connected) {
                    line += "  (disconnected: not answered)";
                } else if (reply.empty()) {
                    line += "  (not a request this mixer answers)";
                } else {
                    line += "  -> " + std::to_string(reply.size()) + (reply.size() == 1 ? " answer" : " answers");
                }
                note(line);
            }
            if (!options_.silent && options_.connected) send(reply);
        }
    }
}

void MixerSimulator::send(const std::vector<OSCMessage>& messages) {
    // An empty list packs into no datagrams, so callers need not check for one.
    for (const auto& datagram : writer_.pack(messages)) {
        native_socket::sendTo(socket_, datagram.data(), datagram.size(),
                              reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
    }
}

}  // namespace peakwell::sim
