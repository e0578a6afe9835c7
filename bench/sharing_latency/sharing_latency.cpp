// peakwell-sharing-latency: the delay from a level datagram leaving a mixer
// to the frame line that carries it reaching a companion app, and with
// --web-port the same delay to a browser's server-sent event, side by side.
//
// It plays every end on 127.0.0.1: the mixer, sending a level bundle of 3
// groups of 24 channels to the program's receive port at a fixed rate with
// input 1's level changed every time; the companion, reading the program's
// frame lines from its sharing port; and the browser's event stream, reading
// GET /frames from the meter page's port. Each level input 1 takes is
// remembered with the moment its datagram was sent; when a stream first
// shows that level, the difference is one delay of that stream. All moments
// come from the same monotonic clock, and both streams see the same changes,
// so the difference between them is the page's own cost (a browser adds its
// parsing and drawing on top).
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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mobile_frame/mobile_meter_frame.hpp"
#include "core/osc/osc_bundle_writer.hpp"
#include "core/osc/osc_message.hpp"
#include "web_viewers/http_event_stream.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int oscPort = 0;
    int sharePort = 0;
    int webPort = 0;
    int changes = 1000;
    double rate = 30;
};

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "peakwell-sharing-latency: %s\n", problem);
    std::fprintf(stderr,
                 "Usage: peakwell-sharing-latency --osc-port PORT --share-port PORT [--web-port PORT] [--changes N]\n"
                 "                                [--rate PER_SECOND]\n"
                 "Sends level bundles to 127.0.0.1:OSC-PORT and reads frame lines from 127.0.0.1:SHARE-PORT (and\n"
                 "GET /frames from 127.0.0.1:WEB-PORT); prints the delays of N level changes (default 1000) at\n"
                 "RATE bundles a second (default 30).\n");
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
        } else if (name == "--web-port") {
            options.webPort = std::atoi(value);
        } else if (name == "--changes") {
            options.changes = std::atoi(value);
        } else if (name == "--rate") {
            options.rate = std::atof(value);
        } else {
            return std::nullopt;
        }
    }
    if (options.oscPort <= 0 || options.oscPort > 65535 || options.sharePort <= 0 || options.sharePort > 65535 ||
        options.webPort < 0 || options.webPort > 65535 || options.changes <= 0 ||
        !(options.rate > 0 && options.rate <= 1000)) {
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

std::string summary(const std::vector<double>& delays) {
    char text[160];
    std::snprintf(text, sizeof text, "changes %zu  median %.1f ms  p90 %.1f ms  p99 %.1f ms  max %.1f ms",
                  delays.size(), percentile(delays, 0.5), percentile(delays, 0.9), percentile(delays, 0.99),
                  percentile(delays, 1.0));
    return text;
}

// When the bundle with a level left, and which one it was.
struct SentBundle {
    long number = 0;
    Clock::time_point at;
};

// One stream of frame lines: the companion's TCP lines or the browser's
// events. Each level it shows first is one arrival.
class FrameStream {
public:
    FrameStream(const char* name, int fd, bool events) : name_(name), fd_(fd), events_(events) {}
    ~FrameStream() { ::close(fd_); }
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    int descriptor() const { return fd_; }
    const char* name() const { return name_; }

    // Reads what has come; false once the program has closed the stream.
    bool read(const std::map<long, SentBundle>& sent, bool counting) {
        char chunk[65536];
        const auto received = ::recv(fd_, chunk, sizeof chunk, 0);
        if (received <= 0) return false;
        const auto arrived = Clock::now();
        std::vector<std::string> lines;
        if (events_) {
            lines = http_.feed(std::string_view(chunk, static_cast<std::size_t>(received)));
            if (http_.broken()) return false;
        } else {
            buffer_.append(chunk, static_cast<std::size_t>(received));
            std::size_t end;
            while ((end = buffer_.find('\n')) != std::string::npos) {
                lines.push_back(buffer_.substr(0, end));
                buffer_.erase(0, end + 1);
            }
        }
        for (const auto& line : lines) {
            const auto frame = peakwell::MobileMeterFrame::decodeLine(line);
            const auto level = frame ? inputOne(*frame) : std::nullopt;
            if (!level || level == shown_) continue;
            shown_ = level;
            const auto origin = sent.find(levelKey(*level));
            if (origin == sent.end() || !counting) continue;
            delays.push_back(std::chrono::duration<double, std::milli>(arrived - origin->second.at).count());
            arrivals[origin->second.number] = delays.back();
        }
        return true;
    }

    std::vector<double> delays;
    // The delay of each change by its bundle's number, to pair the streams'
    // arrivals change by change.
    std::map<long, double> arrivals;

private:
    const char* name_;
    int fd_;
    bool events_;
    std::string buffer_;
    peakwell::bench::HttpEventStream http_;
    std::optional<double> shown_;
};

int connectedSocket(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "peakwell-sharing-latency: cannot connect to 127.0.0.1:%d: %s\n", port,
                     std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return usage(argc > 1 ? "invalid arguments" : nullptr);

    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in destination = loopback(options->oscPort);
    std::vector<std::unique_ptr<FrameStream>> streams;
    const int tcp = connectedSocket(options->sharePort);
    if (udp < 0 || tcp < 0) return 1;
    streams.push_back(std::make_unique<FrameStream>("companion (TCP line)", tcp, false));
    if (options->webPort > 0) {
        const int web = connectedSocket(options->webPort);
        if (web < 0) return 1;
        const std::string request = peakwell::bench::eventStreamRequest();
        if (::send(web, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            std::fprintf(stderr, "peakwell-sharing-latency: cannot ask for the event stream\n");
            return 1;
        }
        streams.push_back(std::make_unique<FrameStream>("browser (SSE event)", web, true));
    }

    const peakwell::OSCBundleWriter writer;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / options->rate));
    std::map<long, SentBundle> sent;  // level key -> the latest bundle with that level
    long bundle = 0;
    auto nextSend = Clock::now();
    const auto deadline = nextSend + 3 * options->changes * interval + std::chrono::seconds(10);
    const auto done = [&] {
        return std::all_of(streams.begin(), streams.end(), [&](const auto& stream) {
            return static_cast<int>(stream->delays.size()) >= options->changes;
        });
    };

    while (!done() && Clock::now() < deadline) {
        auto now = Clock::now();
        if (now >= nextSend) {
            const double level = inputLevel(bundle++);
            for (const auto& datagram : writer.pack(levelBundle(level))) {
                ::sendto(udp, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
                         sizeof destination);
            }
            sent[levelKey(level)] = SentBundle{bundle, Clock::now()};
            nextSend += interval;
            continue;
        }
        std::vector<pollfd> watches;
        watches.reserve(streams.size());
        for (const auto& stream : streams) watches.push_back(pollfd{stream->descriptor(), POLLIN, 0});
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSend - now).count();
        if (::poll(watches.data(), watches.size(), static_cast<int>(std::max<long>(wait, 0))) <= 0) continue;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (watches[i].revents == 0) continue;
            // Skip the first changes: a stream may have started mid-way.
            if (!streams[i]->read(sent, bundle > 2)) {
                std::fprintf(stderr, "peakwell-sharing-latency: the program closed the %s stream\n",
                             streams[i]->name());
                return 1;
            }
        }
    }
    ::close(udp);
    for (const auto& stream : streams) {
        if (static_cast<int>(stream->delays.size()) < options->changes) {
            std::fprintf(stderr, "peakwell-sharing-latency: only %zu of %d changes arrived at the %s\n",
                         stream->delays.size(), options->changes, stream->name());
            return 1;
        }
    }
    if (streams.size() == 1) {
        std::printf("%s\n", summary(streams.front()->delays).c_str());
        return 0;
    }
    for (const auto& stream : streams) std::printf("%-21s %s\n", stream->name(), summary(stream->delays).c_str());
    // Change by change: how much later the browser's event came than the
    // companion's line.
    std::vector<double> later;
    for (const auto& [key, delay] : streams[1]->arrivals) {
        const auto line = streams[0]->arrivals.find(key);
        if (line != streams[0]->arrivals.end()) later.push_back(delay - line->second);
    }
    if (!later.empty()) {
        std::printf(
            "%-21s pairs %zu  median %+.2f ms  p99 %+.2f ms  (p99 of the event minus p99 of the line %+.2f ms)\n",
            "event minus line", later.size(), percentile(later, 0.5), percentile(later, 0.99),
            percentile(streams[1]->delays, 0.99) - percentile(streams[0]->delays, 0.99));
    }
    return 0;
}
