// peakwell-sharing-latency: the delay from a level datagram leaving a mixer
// to the frame line that carries it reaching a companion app.
//
// It plays both ends on 127.0.0.1: the mixer, sending a level bundle of 3
// groups of 24 channels to the program's receive port at a fixed rate with
// input 1's level changed every time, and the companion, reading the
// program's frame lines from its sharing port. Each level input 1 takes is
// remembered with the moment its datagram was sent; when a line first
// shows that level, the difference is one delay. Both moments come from the
// same monotonic clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mobile_frame/mobile_meter_frame.hpp"
#include "core/osc/osc_bundle_writer.hpp"
#include "core/osc/osc_message.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int oscPort = 0;
    int sharePort = 0;
    int changes = 1000;
    double rate = 30;
};

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "peakwell-sharing-latency: %s\n", problem);
    std::fprintf(stderr,
                 "Usage: peakwell-sharing-latency --osc-port PORT --share-port PORT [--changes N] [--rate PER_SECOND]\n"
                 "Sends level bundles to 127.0.0.1:OSC-PORT and reads frame lines from 127.0.0.1:SHARE-PORT;\n"
                 "prints the delays of N level changes (default 1000) at RATE bundles a second (default 30).\n");
    return 2;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const char* value = argv[++i];
        if (name == "--osc-port") {
            options.oscPort = std::atoi(value);
        } else if (name == "--share-port") {
            options.sharePort = std::atoi(value);
        } else if (name == "--changes") {
            options.changes = std::atoi(value);
        } else if (name == "--rate") {
            options.rate = std::atof(value);
        } else {
            return std::nullopt;
        }
    }
    if (options.oscPort <= 0 || options.oscPort > 65535 || options.sharePort <= 0 || options.sharePort > 65535 ||
        options.changes <= 0 || !(options.rate > 0 && options.rate <= 1000)) {
        return std::nullopt;
    }
    return options;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Input 1's level for the n-th bundle: half-decibel steps from -1 to -50.5,
// each value coming back only after 100 bundles (seconds later).
double inputLevel(long n) { return -1.0 - 0.5 * static_cast<double>(n % 100); }
long levelKey(double level) { return std::lround(level * 2); }

std::vector<peakwell::OSCMessage> levelBundle(double input) {
    std::vector<peakwell::OSCMessage> messages;
    const char* const words[] = {"in", "pb", "out"};
    for (const char* word : words) {
        for (int n = 0; n < 24; ++n) {
            const bool first = n == 0 && std::string_view(word) == "in";
            const float level = first ? static_cast<float>(input) : static_cast<float>(-30 - n);
            messages.push_back(peakwell::OSCMessage{"/level/" + std::string(word) + "/" + std::to_string(n),
                                                    {peakwell::OSCArgument(level)}});
        }
    }
    return messages;
}

std::optional<double> inputOne(const peakwell::MobileMeterFrame& frame) {
    for (const auto& group : frame.groups) {
        if (group.kind != peakwell::MobileMeterKind::input) continue;
        for (const auto& channel : group.channels) {
            if (channel.number == 1) return channel.level;
        }
    }
    return std::nullopt;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return usage(argc > 1 ? "invalid arguments" : nullptr);

    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in destination = loopback(options->oscPort);
    const sockaddr_in share = loopback(options->sharePort);
    if (udp < 0 || tcp < 0 || ::connect(tcp, reinterpret_cast<const sockaddr*>(&share), sizeof share) != 0) {
        std::fprintf(stderr, "peakwell-sharing-latency: cannot connect to 127.0.0.1:%d: %s\n", options->sharePort,
                     std::strerror(errno));
        return 1;
    }

    const peakwell::OSCBundleWriter writer;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / options->rate));
    std::map<long, Clock::time_point> sent;  // level key -> when its datagram left
    std::vector<double> delays;
    std::optional<double> shown;
    std::string buffer;
    long bundle = 0;
    auto nextSend = Clock::now();
    const auto deadline = nextSend + 3 * options->changes * interval + std::chrono::seconds(10);

    while (static_cast<int>(delays.size()) < options->changes && Clock::now() < deadline) {
        auto now = Clock::now();
        if (now >= nextSend) {
            const double level = inputLevel(bundle++);
            for (const auto& datagram : writer.pack(levelBundle(level))) {
                ::sendto(udp, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
                         sizeof destination);
            }
            sent[levelKey(level)] = Clock::now();
            nextSend += interval;
            continue;
        }
        pollfd watch{tcp, POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSend - now).count();
        if (::poll(&watch, 1, static_cast<int>(std::max<long>(wait, 0))) <= 0) continue;
        char chunk[65536];
        const auto received = ::recv(tcp, chunk, sizeof chunk, 0);
        if (received <= 0) {
            std::fprintf(stderr, "peakwell-sharing-latency: the program closed the stream\n");
            return 1;
        }
        const auto arrived = Clock::now();
        buffer.append(chunk, static_cast<std::size_t>(received));
        std::size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            const auto frame = peakwell::MobileMeterFrame::decodeLine(std::string_view(buffer).substr(0, end));
            buffer.erase(0, end + 1);
            const auto level = frame ? inputOne(*frame) : std::nullopt;
            if (!level || level == shown) continue;
            shown = level;
            // Skip the first change: the stream may have started mid-way.
            const auto origin = sent.find(levelKey(*level));
            if (origin != sent.end() && bundle > 2) {
                delays.push_back(std::chrono::duration<double, std::milli>(arrived - origin->second).count());
            }
        }
    }
    ::close(udp);
    ::close(tcp);
    if (static_cast<int>(delays.size()) < options->changes) {
        std::fprintf(stderr, "peakwell-sharing-latency: only %zu of %d changes arrived\n", delays.size(),
                     options->changes);
        return 1;
    }
    std::printf("changes %zu  median %.1f ms  p90 %.1f ms  p99 %.1f ms  max %.1f ms\n", delays.size(),
                percentile(delays, 0.5), percentile(delays, 0.9), percentile(delays, 0.99), percentile(delays, 1.0));
    return 0;
}
