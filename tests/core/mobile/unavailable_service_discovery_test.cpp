/*
 * Checks that where there is no DNS-SD service, advertising and looking for hosts each end in a
 * single failure whose text is built from the reason given to the constructor. The virtual loop
 * stands still until runDue(), so a test can tell what happens inside a call from what happens on
 * a later turn.
 */
#include "core/mobile/unavailable_service_discovery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"

namespace peakwell {
namespace {

TEST(UnavailableServiceDiscoveryTest, AdvertisingAndLookingFailWithTheReasonOnALaterTurn) {
    VirtualMainLoop loop;
    UnavailableServiceAdvertiser advertiser(loop, "no DNS-SD service on this computer");
    UnavailableServiceBrowser browser(loop, "no DNS-SD service on this computer");
    std::vector<ServiceAdvertiser::Event> events;
    std::vector<ServiceBrowser::Result> results;
    auto advertisement = advertiser.advertise({"Peakwell", "_peakwell._tcp", 50123},
                                              [&](const ServiceAdvertiser::Event& event) { events.push_back(event); });
    auto search = browser.find("_peakwell._tcp", std::nullopt,
                               [&](const ServiceBrowser::Result& result) { results.push_back(result); });
    // Both calls have returned, yet neither callback may have run: a caller gets to store its
    // token before it hears of the failure.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(results.empty());
    loop.runDue();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ServiceAdvertiser::Event::Kind::failed);
    EXPECT_EQ(events[0].error, "DNS-SD registration failed (no DNS-SD service on this computer)");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(std::get<std::string>(results[0]), "cannot look for hosts (no DNS-SD service on this computer)");
}

TEST(UnavailableServiceDiscoveryTest, NothingIsReportedOnceTheTokenIsDropped) {
    VirtualMainLoop loop;
    UnavailableServiceAdvertiser advertiser(loop, "none");
    int events = 0;
    // The failure is still waiting for a turn of the loop when the token is cancelled, so runDue()
    // must find nothing left to deliver.
    advertiser.advertise({"Peakwell", "_peakwell._tcp", 50123}, [&](const ServiceAdvertiser::Event&) { ++events; })
        .cancel();
    loop.runDue();
    EXPECT_EQ(events, 0);
}

}  // namespace
}  // namespace peakwell
