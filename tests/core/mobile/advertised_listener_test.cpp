// A listener serves whatever becomes of its advertisement: the TCP
// transport's listener on loopback, advertised by an advertiser the test
// answers for, in virtual time.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mobile/mobile_meter_host.hpp"
#include "core/mobile/tcp_mobile_meter_transport.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "support/scripted_service_advertiser.hpp"

namespace peakwell {
namespace {

using Event = ServiceAdvertiser::Event;
using Advertised = MobileMeterAdvertisement::Kind;

// The constructor switches sharing on, so each test starts with a listener already serving. Work
// that is due is run once, which lets the advertising request be made before the test body.
class AdvertisedListenerTest : public ::testing::Test {
protected:
    AdvertisedListenerTest() {
        TcpMobileMeterTransport::Options options;
        // Binding to loopback keeps the real socket off the network.
        options.bindAddress = "127.0.0.1";
        host = MobileMeterHost::create(loop, settings,
                                       std::make_shared<TcpMobileMeterTransport>(loop, advertiser, options), {}, {},
                                       [this](const std::string& line) { logLines.push_back(line); });
        host->statusChanged = [this] { ++statusChanges; };
        host->toggle();
        loop.runDue();
        // Zero stands for no port, which the first test rules out before comparing with it.
        port = host->listeningPort().value_or(0);
    }

    VirtualMainLoop loop;
    SettingsStore settings;
    // The loop is declared above because this initializer uses it.
    std::shared_ptr<ScriptedAdvertiser> advertiser = std::make_shared<ScriptedAdvertiser>(loop);
    std::shared_ptr<MobileMeterHost> host;
    std::uint16_t port = 0;
    std::vector<std::string> logLines;
    int statusChanges = 0;
};

TEST_F(AdvertisedListenerTest, ServesAtOnceAndSaysOnceWhyItIsNotAdvertisedUntilTheDaemonAppears) {
    ASSERT_NE(port, 0);
    ASSERT_EQ(advertiser->requests.size(), 1U);
    // The request must carry the port the system actually gave the listener, or clients would be
    // sent to the wrong place.
    EXPECT_EQ(advertiser->requests[0]->service.port, port);
    EXPECT_EQ(advertiser->requests[0]->service.type, "_peakwell._tcp");
    EXPECT_FALSE(host->advertisement());

    advertiser->answer(Event::Kind::waiting, "avahi-daemon is not running");
    loop.runDue();
    EXPECT_EQ(host->advertisement(),
              (MobileMeterAdvertisement{Advertised::notAdvertised, "avahi-daemon is not running"}));
    // Kept so that repeating the same answer can be shown to bring no further status change.
    const int changes = statusChanges;

    // However long the daemon stays away, the same listener serves, nobody
    // asks again (the advertiser waits by itself), nothing is logged and,
    // told again, nothing changes.
    advertiser->answer(Event::Kind::waiting, "avahi-daemon is not running");
    loop.advance(120);
    EXPECT_EQ(host->listeningPort(), port);
    EXPECT_FALSE(host->isRetryPending());
    EXPECT_EQ(advertiser->requests.size(), 1U);
    // The message after << is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
    EXPECT_EQ(statusChanges, changes);

    advertiser->answer(Event::Kind::registered, "Peakwell");
    loop.runDue();
    EXPECT_EQ(host->advertisement(), (MobileMeterAdvertisement{Advertised::advertised, "Peakwell"}));
    EXPECT_EQ(host->listeningPort(), port);
    EXPECT_GT(statusChanges, changes);

    // Stopping both clears the status and withdraws the request, even though it had been
    // registered.
    host->stop();
    EXPECT_FALSE(host->advertisement());
    EXPECT_TRUE(advertiser->requests[0]->withdrawn);
}

TEST_F(AdvertisedListenerTest, AnAdvertiserThatGivesUpIsAskedAgainAfter1_2_4_8_8SecondsWhileTheListenerServes) {
    // From each give-up to the next request.
    const auto nextDelay = [this] {
        const double failedAt = loop.now();
        const auto before = advertiser->requests.size();
        advertiser->answer(Event::Kind::failed, "DNS-SD registration failed (Bad state)");
        // Steps of 0.25 s allow up to 25 s for the next request, well beyond the longest delay of
        // 8 s. The limit keeps the test from running forever if no request comes.
        for (int step = 0; step < 100 && advertiser->requests.size() == before; ++step) loop.advance(0.25);
        return advertiser->requests.back()->at - failedAt;
    };
    std::vector<double> delays;
    delays.reserve(5);
    for (int attempt = 0; attempt < 5; ++attempt) delays.push_back(nextDelay());
    // The delay doubles from 1 s and stays at 8 s. Exact comparison works because quarter seconds
    // have exact binary values.
    EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 8}));
    EXPECT_EQ(host->advertisement(),
              (MobileMeterAdvertisement{Advertised::notAdvertised, "DNS-SD registration failed (Bad state)"}));
    // Failed advertising never costs the listener its port: only the advertisement is tried again.
    EXPECT_EQ(host->listeningPort(), port);
    EXPECT_TRUE(logLines.empty()) << logLines.front();

    // Once registered, the next give-up is asked again after 1 s.
    advertiser->answer(Event::Kind::registered, "Peakwell");
    loop.runDue();
    // Without the reset by the registration this would be another 8 s.
    EXPECT_EQ(nextDelay(), 1.0);
}

}  // namespace
}  // namespace peakwell
