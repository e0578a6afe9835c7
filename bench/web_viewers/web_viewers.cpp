// peakwell-web-viewers: browsers that only watch the meter page's stream, for
// measuring what viewers cost the program. It opens GET /frames on
// 127.0.0.1:PORT from N connections at once, reads every event for SECONDS
// and then says how many each viewer received. It fails when a viewer is
// refused or its stream ends, so a figure is never taken with fewer viewers
// than asked for. Viewers come one after another, each once the one before
// has its answer, as browsers do (the server takes only a few connections
// that have not had their answer yet).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "web_viewers/http_event_stream.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Viewer {
    int fd = -1;
    peakwell::bench::HttpEventStream stream;
    long events = 0;

    // Reads what has come; false once the stream has ended or was refused.
    bool read() {
        char chunk[65536];
        const auto received = ::recv(fd, chunk, sizeof chunk, 0);
        if (received > 0) {
            events +=
                static_cast<long>(stream.feed(std::string_view(chunk, static_cast<std::size_t>(received))).size());
        }
        return received > 0 && !stream.broken();
    }
};

void fail(std::size_t index, const Viewer& viewer) {
    const int status = viewer.stream.status();
    if (status == 200 || status == 0) {
        std::fprintf(stderr, "peakwell-web-viewers: viewer %zu was dropped\n", index + 1);
    } else {
        std::fprintf(stderr, "peakwell-web-viewers: viewer %zu was refused (%d)\n", index + 1, status);
    }
}

int usage() {
    std::fprintf(stderr,
                 "Usage: peakwell-web-viewers --port PORT [--viewers N] [--seconds S]\n"
                 "Watches GET /frames on 127.0.0.1:PORT from N connections (default 8) for S seconds (default\n"
                 "30), then prints how many events each received.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    int count = 8;
    double seconds = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (name == "--viewers") {
            count = std::atoi(argv[i + 1]);
        } else if (name == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else {
            return usage();
        }
    }
    if (argc % 2 == 0 || port <= 0 || port > 65535 || count <= 0 || count > 64 || !(seconds > 0)) return usage();

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = peakwell::bench::eventStreamRequest();
    std::vector<Viewer> viewers(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        auto& viewer = viewers[i];
        viewer.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (viewer.fd < 0 || ::connect(viewer.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::send(viewer.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            std::fprintf(stderr, "peakwell-web-viewers: cannot reach 127.0.0.1:%d: %s\n", port, std::strerror(errno));
            return 1;
        }
        pollfd watch{viewer.fd, POLLIN, 0};
        while (viewer.stream.status() == 0) {
            if (::poll(&watch, 1, 5000) <= 0 || !viewer.read()) {
                fail(i, viewer);
                return 1;
            }
        }
    }

    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<pollfd> watches;
    watches.reserve(viewers.size());
    for (const auto& viewer : viewers) watches.push_back(pollfd{viewer.fd, POLLIN, 0});
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (::poll(watches.data(), watches.size(), static_cast<int>(std::max<long>(left, 1))) <= 0) continue;
        for (std::size_t i = 0; i < viewers.size(); ++i) {
            if (watches[i].revents != 0 && !viewers[i].read()) {
                fail(i, viewers[i]);
                return 1;
            }
        }
    }
    std::printf("viewers %d, events each:", count);
    for (const auto& viewer : viewers) std::printf(" %ld", viewer.events);
    std::printf("\n");
    for (const auto& viewer : viewers) ::close(viewer.fd);
    return 0;
}
