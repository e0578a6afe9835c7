// A sharing host for the DNS-SD tests: runs a MobileMeterHost with sharing
// switched on, advertised through DNS-SD (unless --no-advertise is given),
// serving a fixed frame to companions, or with --page as the meter page on
// 127.0.0.1 (for browsers on this computer). Prints on standard output
// "port N" whenever it listens on a new port, and "advertised NAME" or
// "not-advertised REASON" whenever its advertisement changes; stops on
// SIGTERM or SIGINT (on Windows: Ctrl+C or the console closing).

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "core/mobile/mobile_meter_host.hpp"
#include "core/mobile/service_discovery.hpp"
#include "core/mobile/tcp_mobile_meter_transport.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/termination_signals.hpp"
#include "core/web/web_viewer_transport.hpp"

using namespace peakwell;

int main(int argc, char** argv) {
    bool advertise = true;
    bool page = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-advertise") == 0) advertise = false;
        if (std::strcmp(argv[i], "--page") == 0) page = true;
    }
    TerminationSignals::block();

    PollMainLoop loop;
    SettingsStore settings;  // in memory
    // Input 1: -18.5 / -12.25 / -3.5; input 2 silent; output 1 without reading; output 2 -40.5 / -30.5.
    const MobileMeterFrame frame(
        {MobileMeterGroup{MobileMeterKind::input,
                          {MobileMeterChannel{1, -18.5, -12.25, -3.5},
                           MobileMeterChannel{2, -std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(), std::nullopt}}},
         MobileMeterGroup{MobileMeterKind::output,
                          {MobileMeterChannel{1, std::nullopt, std::nullopt, std::nullopt},
                           MobileMeterChannel{2, -40.5, -30.5, std::nullopt}}}},
        "Studio Interface");

    std::shared_ptr<MobileMeterTransport> transport;
    if (page) {
        WebViewerTransport::Options options;
        options.bindAddress = "127.0.0.1";
        options.currentLine = [&frame] { return frame.encodedLine(0); };
        transport = std::make_shared<WebViewerTransport>(loop, advertise ? makeServiceAdvertiser(loop) : nullptr,
                                                         std::move(options));
    } else {
        transport = advertise ? TcpMobileMeterTransport::makeStandard(loop)
                              : std::make_shared<TcpMobileMeterTransport>(loop, nullptr);
    }
    auto host = MobileMeterHost::create(loop, settings, transport, [&frame] { return MobileMeterFrame(frame); });
    std::optional<MobileMeterAdvertisement> shownAdvertisement;
    host->statusChanged = [&] {
        const auto& advertisement = host->advertisement();
        if (!advertisement || advertisement == shownAdvertisement) return;
        shownAdvertisement = advertisement;
        const bool advertised = advertisement->kind == MobileMeterAdvertisement::Kind::advertised;
        std::printf("%s %s\n", advertised ? "advertised" : "not-advertised", advertisement->detail.c_str());
        std::fflush(stdout);
    };
    host->toggle();

    std::optional<std::uint16_t> shownPort;
    auto watchPort = loop.repeatEvery(0.02, [&] {
        const auto port = host->listeningPort();
        if (port && port != shownPort) {
            std::printf("port %u\n", static_cast<unsigned>(*port));
            std::fflush(stdout);
        }
        shownPort = port;
    });
    const TerminationSignals signals(loop, [&](int) { loop.stop(); });
    loop.run();
    host->stop();
    return 0;
}
