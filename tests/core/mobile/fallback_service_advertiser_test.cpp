/*
 * Checks an advertiser that tries a preferred way first and moves to a second one when the first
 * fails. Two scripted advertisers stand in for the two ways and answer on demand, while the events
 * passed on to the caller are collected. The token returned by advertise must be kept, as it
 * covers whichever way is in use.
 */
#include "core/mobile/fallback_service_advertiser.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"
#include "support/scripted_service_advertiser.hpp"

namespace peakwell {
namespace {

using Event = ServiceAdvertiser::Event;
using Kind = Event::Kind;

struct FallbackServiceAdvertiserTest : ::testing::Test {
    VirtualMainLoop loop;
    std::shared_ptr<ScriptedAdvertiser> bonjour = std::make_shared<ScriptedAdvertiser>(loop);
    std::shared_ptr<ScriptedAdvertiser> windows = std::make_shared<ScriptedAdvertiser>(loop);
    // Declared after the two advertisers it is built from, since members are initialized in order
    // of declaration.
    FallbackServiceAdvertiser advertiser{bonjour, windows};
    std::vector<Event> events;

    Cancellable advertise() {
        return advertiser.advertise({"Peakwell", "_peakwell._tcp", 50123},
                                    [this](const Event& event) { events.push_back(event); });
    }
};

TEST_F(FallbackServiceAdvertiserTest, ThePreferredWayIsUsedWhileItWorks) {
    auto advertisement = advertise();
    bonjour->answer(Kind::registered, "Peakwell");
    // Waiting isn't failure: the event is passed on and the fallback stays unused.
    bonjour->answer(Kind::waiting, "busy");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::registered);
    EXPECT_EQ(events[1].kind, Kind::waiting);
    EXPECT_TRUE(windows->requests.empty());
}

// A stopped Bonjour service fails at once, or later when it stops; either way
// the advertisement goes on through the fallback, once.
TEST_F(FallbackServiceAdvertiserTest, AFailureMovesTheAdvertisementToTheFallbackOnce) {
    auto advertisement = advertise();
    bonjour->answer(Kind::registered, "Peakwell");
    bonjour->answer(Kind::failed, "DNS-SD registration failed (the service is not running)");
    // The failed way is withdrawn before the fallback counts, so the service isn't left advertised
    // twice.
    EXPECT_TRUE(bonjour->requests.back()->withdrawn);
    ASSERT_EQ(windows->requests.size(), 1u);
    EXPECT_EQ(windows->requests[0]->service.name, "Peakwell");
    windows->answer(Kind::registered, "Peakwell");
    windows->answer(Kind::failed, "DNS-SD registration failed (name taken)");
    // The first failure isn't reported, since the fallback takes over. The caller sees two
    // registrations and then the final failure.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::registered);
    EXPECT_EQ(events[1].kind, Kind::registered);
    EXPECT_EQ(events[2].kind, Kind::failed);
    // When both ways have failed, the error joins both reasons in the order they occurred.
    EXPECT_EQ(events[2].error,
              "DNS-SD registration failed (the service is not running); DNS-SD registration failed (name taken)");
    // After the second failure neither way is tried again here.
    EXPECT_EQ(windows->requests.size(), 1u);
    EXPECT_EQ(bonjour->requests.size(), 1u);
}

// The same token must work before and after the switch: cancelling withdraws the first request, or
// the fallback's once that is in use.
TEST_F(FallbackServiceAdvertiserTest, DroppingTheTokenEndsWhicheverWayIsInUse) {
    auto first = advertise();
    first.cancel();
    EXPECT_TRUE(bonjour->requests.back()->withdrawn);

    auto second = advertise();
    bonjour->answer(Kind::failed, "stopped");
    ASSERT_FALSE(windows->requests.back()->withdrawn);
    second.cancel();
    EXPECT_TRUE(windows->requests.back()->withdrawn);
    // The failure that caused the switch stays hidden from the caller, and cancelling reports
    // nothing either.
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace peakwell
