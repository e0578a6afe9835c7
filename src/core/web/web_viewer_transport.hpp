#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/mobile/mobile_meter_transport.hpp"
#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

struct MicrohttpdCalls;

// The meter page's HTTP server (libmicrohttpd), as a transport for a second
// mobile meter host: each browser that opens GET /frames is one peer
// connection, so browsers get the same lines, heartbeat, peer limit and
// stall rule as the companion apps. Beside the stream it serves the page
// itself (GET /) and the newest frame once (GET /frame).
//
// The server runs on the main loop: after each of libmicrohttpd's rounds the
// loop watches the sockets it waits on, and its deadlines are loop timers, so
// every callback runs on the main thread like the rest of the host and
// nothing needs a lock.
//
// Listeners are advertised as "_http._tcp". A listener binds the preferred
// port, or, when someone else holds it, one the system chooses that browsers
// open; that one is for this listener only, and the next listener tries the
// preferred port again.
class WebViewerTransport final : public MobileMeterTransport {
public:
    struct Options {
        // A numeric IPv4 or IPv6 address to listen on; empty: every interface.
        std::string bindAddress;
        // The port to try first (0: one the system chooses), asked at every
        // new listener, and where the port actually bound is reported.
        std::function<std::uint16_t()> preferredPort;
        std::function<void(std::uint16_t)> portBound;
        // The newest frame line, for GET /frame.
        std::function<std::optional<std::string>()> currentLine;
        // Whether a request's Host header names this computer (by default:
        // its names and addresses as they are now); others are refused
        // (421), so that a site elsewhere cannot read the meters through a
        // name it rebinds to this computer.
        std::function<bool(std::string_view host)> acceptsHost;
        // Connections whose request has not fully arrived yet, from one
        // remote address: more from there are refused at accept.
        std::size_t maximumWaitingPerAddress = 4;
        // The same from everywhere: a new connection beyond it closes the
        // one that has waited longest, so that a new browser always gets in.
        std::size_t maximumWaitingConnections = 32;
        // A request must arrive whole within this time from its connection's
        // start, however busily it trickles in (and an answer that does not
        // move for as long ends too).
        unsigned requestTimeoutSeconds = 5;
        // Memory per connection: request line and headers must fit in about
        // half of it, else the request is refused (431) or closed.
        std::size_t connectionMemoryBytes = std::size_t{16} * 1024;
        // SO_SNDBUF for accepted sockets; 0 keeps the system's choice.
        int peerSendBufferBytes = 0;
        // The server's shared library, where it is loaded when the first
        // listener starts (empty: the system's).
        std::string serverLibraryFile;
    };

    // The most browsers a page server holds at once (the host's own limit
    // decides who is refused; this only sizes the server's connection table).
    static constexpr std::size_t maximumViewers = 8;

    WebViewerTransport(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser, Options options);

    // The first call loads the server's library; a listener that cannot
    // have it fails with the reason.
    ListenerResult makeListener() override;
    std::string serviceType() const override { return "_http._tcp"; }

private:
    MainLoop& loop_;
    std::shared_ptr<ServiceAdvertiser> advertiser_;
    Options options_;
    // The server's functions, from the first listener on.
    std::shared_ptr<const MicrohttpdCalls> server_;
};

}  // namespace peakwell
