#include "core/mobile/fallback_service_advertiser.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"

namespace peakwell {
namespace {

using Event = ServiceAdvertiser::Event;
using Kind = Event::Kind;

// An advertiser the test drives: it keeps each advertisement's handler and
// reports what the test tells it to, on a later turn of the loop.
class ScriptedAdvertiser final : public ServiceAdvertiser {
public:
    explicit ScriptedAdvertiser(MainLoop& loop) : loop_(loop) {}

    Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) override {
        advertised.push_back(service.name);
        handler_ = std::make_shared<std::function<void(const Event&)>>(std::move(handler));
        ++active;
        return Cancellable([this, handler = handler_] {
            *handler = nullptr;
            --active;
        });
    }

    void report(Event event) {
        loop_.post([handler = handler_, event = std::move(event)] {
            if (*handler) (*handler)(event);
        });
    }

    std::vector<std::string> advertised;
    int active = 0;

private:
    MainLoop& loop_;
    std::shared_ptr<std::function<void(const Event&)>> handler_;
};

struct FallbackServiceAdvertiserTest : ::testing::Test {
    VirtualMainLoop loop;
    std::shared_ptr<ScriptedAdvertiser> bonjour = std::make_shared<ScriptedAdvertiser>(loop);
    std::shared_ptr<ScriptedAdvertiser> windows = std::make_shared<ScriptedAdvertiser>(loop);
    FallbackServiceAdvertiser advertiser{bonjour, windows};
    std::vector<Event> events;

    Cancellable advertise() {
        return advertiser.advertise({"Peakwell", "_peakwell._tcp", 50123},
                                    [this](const Event& event) { events.push_back(event); });
    }
};

TEST_F(FallbackServiceAdvertiserTest, ThePreferredWayIsUsedWhileItWorks) {
    auto advertisement = advertise();
    bonjour->report({Kind::registered, "Peakwell", {}});
    bonjour->report({Kind::waiting, {}, "busy"});
    loop.runDue();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::registered);
    EXPECT_EQ(events[1].kind, Kind::waiting);
    EXPECT_TRUE(windows->advertised.empty());
}

// A stopped Bonjour service fails at once, or later when it stops; either way
// the advertisement goes on through the fallback, once.
TEST_F(FallbackServiceAdvertiserTest, AFailureMovesTheAdvertisementToTheFallbackOnce) {
    auto advertisement = advertise();
    bonjour->report({Kind::registered, "Peakwell", {}});
    bonjour->report({Kind::failed, {}, "DNS-SD registration failed (the service is not running)"});
    loop.runDue();
    EXPECT_EQ(bonjour->active, 0);
    ASSERT_EQ(windows->advertised, std::vector<std::string>{"Peakwell"});
    windows->report({Kind::registered, "Peakwell", {}});
    windows->report({Kind::failed, {}, "DNS-SD registration failed (name taken)"});
    loop.runDue();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::registered);
    EXPECT_EQ(events[1].kind, Kind::registered);
    EXPECT_EQ(events[2].kind, Kind::failed);
    EXPECT_EQ(events[2].error,
              "DNS-SD registration failed (the service is not running); DNS-SD registration failed (name taken)");
    EXPECT_EQ(windows->advertised.size(), 1u);
}

TEST_F(FallbackServiceAdvertiserTest, DroppingTheTokenEndsWhicheverWayIsInUse) {
    auto first = advertise();
    first.cancel();
    EXPECT_EQ(bonjour->active, 0);

    auto second = advertise();
    bonjour->report({Kind::failed, {}, "stopped"});
    loop.runDue();
    EXPECT_EQ(windows->active, 1);
    second.cancel();
    EXPECT_EQ(windows->active, 0);
    windows->report({Kind::registered, "Peakwell", {}});
    loop.runDue();
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace peakwell
