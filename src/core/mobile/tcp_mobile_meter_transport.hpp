#pragma once

#include <memory>
#include <string>

#include "core/mobile/mobile_meter_transport.hpp"
#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// The mobile meter host's network on POSIX TCP sockets: a listener on a port
// the system chooses, with no-delay peer sockets, all non-blocking and driven
// by the main loop. A send completes once the whole line has been written to
// the socket.
//
// The listener advertises itself with the given ServiceAdvertiser and is
// ready as soon as it listens; whether the advertisement got through is told
// apart (MobileMeterListener), and a missing daemon never stops it.
class TcpMobileMeterTransport final : public MobileMeterTransport {
public:
    struct Options {
        // A numeric IPv4 or IPv6 address to listen on; empty: every interface,
        // IPv6 and IPv4 alike where the system allows.
        std::string bindAddress;
        // SO_SNDBUF for accepted peer sockets; 0 keeps the system's choice.
        int peerSendBufferBytes = 0;
    };

    TcpMobileMeterTransport(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser, Options options);
    TcpMobileMeterTransport(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser)
        : TcpMobileMeterTransport(loop, std::move(advertiser), Options{}) {}

    // The program's own transport: every interface, advertised through the
    // platform's DNS-SD service.
    static std::shared_ptr<TcpMobileMeterTransport> makeStandard(MainLoop& loop);

    ListenerResult makeListener() override;

private:
    MainLoop& loop_;
    std::shared_ptr<ServiceAdvertiser> advertiser_;
    Options options_;
};

}  // namespace peakwell
