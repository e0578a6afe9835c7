/*
 * Feeds successive readings maps to a MeterFeed and checks when a fader counts as moving and who
 * is told. An update compares each fader with its value in the previous map; a change sets a
 * deadline a quarter of a second ahead, and a single task on the loop clears motion once its
 * deadline is reached. Time passes only through VirtualMainLoop::advance, so the tests can stop
 * just before, at or after a deadline. Notifications, the readings stream and the changes stream
 * are observed separately.
 */
#include "core/meters/meter_feed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"

namespace peakwell {
namespace {

using G = ChannelGroup;

// A feed that no shared_ptr owns would have no weak self for its expiry task
// and never end a fader's motion, so only create() makes one.
static_assert(!std::is_constructible_v<MeterFeed, MainLoop&>);

// The level also serves as the peak. Passing a different level with the same fader gives a changed
// reading whose fader rests.
MeterReading withFader(std::optional<double> fader, std::optional<double> level = std::nullopt) {
    return MeterReading{level, level, fader, 0};
}

class MeterFeedTest : public ::testing::Test {
protected:
    MeterFeedTest() {
        notifications_ = feed->objectWillChange().subscribe([this] { ++willChange; });
    }

    // Notifications received since the last call.
    int takeNotifications() { return std::exchange(willChange, 0); }

    // The feed is created on this loop, so the loop is declared first and destroyed last of the
    // two. Starting at 1000 makes the first deadlines 1000.25.
    VirtualMainLoop loop{1000.0};
    std::shared_ptr<MeterFeed> feed = MeterFeed::create(loop);
    int willChange = 0;

private:
    // Declared after the feed and the counter its callback writes to, so it is destroyed before
    // both.
    Cancellable notifications_;
};

TEST_F(MeterFeedTest, SameFaderTwiceRestsAndAChangeMoves) {
    feed->update({{G::input, {{0, withFader(0)}, {1, withFader(-10)}}}});
    // Channel 0 gains a level but keeps its fader at 0, so the map differs while no fader moves.
    feed->update({{G::input, {{0, withFader(0, -20)}, {1, withFader(-10)}}}});
    EXPECT_FALSE(feed->isFaderMoving(G::input, 0));
    EXPECT_FALSE(feed->isFaderMoving(G::input, 1));
    EXPECT_FALSE(feed->hasPendingMotionExpiry());

    feed->update({{G::input, {{0, withFader(-3, -20)}, {1, withFader(-10)}}}});
    EXPECT_TRUE(feed->isFaderMoving(G::input, 0));
    EXPECT_FALSE(feed->isFaderMoving(G::input, 1));
    EXPECT_TRUE(feed->hasPendingMotionExpiry());
    // The loop has not advanced, so the deadline is 1000 + 0.25. Both numbers are exact in binary,
    // which makes plain equality usable.
    EXPECT_EQ(feed->faderMotionUntil().at(G::input).at(0), 1000.25);
}

TEST_F(MeterFeedTest, MotionExpiresAQuarterSecondAfterTheLastChangeAndNotifies) {
    feed->update({{G::output, {{2, withFader(0)}}}});
    feed->update({{G::output, {{2, withFader(1)}}}});
    ASSERT_TRUE(feed->isFaderMoving(G::output, 2));
    // Drops what the two updates sent, so the counts below belong to the expiry alone.
    takeNotifications();

    loop.advance(0.249);
    EXPECT_TRUE(feed->isFaderMoving(G::output, 2));
    EXPECT_EQ(takeNotifications(), 0);

    loop.advance(0.001);
    EXPECT_FALSE(feed->isFaderMoving(G::output, 2));
    EXPECT_EQ(takeNotifications(), 1);
    // The group's entry goes along with its last moving channel; no empty inner map is left
    // behind.
    EXPECT_TRUE(feed->faderMotionUntil().empty());
    EXPECT_FALSE(feed->hasPendingMotionExpiry());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(MeterFeedTest, FurtherChangesPushTheDeadlineWithOneTask) {
    // Channel 0 moves at 0 s, with a deadline at 0.25 s. At 0.2 s both channels move, which puts
    // both deadlines at 0.45 s while the task is still set for 0.25 s.
    feed->update({{G::input, {{0, withFader(0)}, {1, withFader(0)}}}});
    feed->update({{G::input, {{0, withFader(1)}, {1, withFader(0)}}}});
    loop.advance(0.2);
    feed->update({{G::input, {{0, withFader(2)}, {1, withFader(1)}}}});
    EXPECT_EQ(loop.pendingCount(), 1u);

    // The first task runs at the first deadline, finds the later ones, and re-arms.
    loop.advance(0.05);
    EXPECT_TRUE(feed->isFaderMoving(G::input, 0));
    EXPECT_TRUE(feed->isFaderMoving(G::input, 1));
    EXPECT_EQ(loop.pendingCount(), 1u);
    takeNotifications();

    // This reaches 0.2 + 0.05 + 0.2 = 0.45 s, where both channels end together and share one
    // notification.
    loop.advance(0.2);
    EXPECT_FALSE(feed->isFaderMoving(G::input, 0));
    EXPECT_FALSE(feed->isFaderMoving(G::input, 1));
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(MeterFeedTest, ALostFaderStopsMotionAtOnceAndCancelsTheTask) {
    struct Case {
        const char* name;
        ReadingsMap next;
    };
    // Each map takes the fader of playback channel 4 away in a different way. The faders that
    // appear elsewhere are first values and so start no motion.
    const Case cases[] = {
        {"fader lost", {{G::playback, {{4, withFader(std::nullopt, -12)}}}}},
        {"channel missing", {{G::playback, {{5, withFader(0)}}}}},
        {"group missing", {{G::input, {{4, withFader(0)}}}}},
        {"empty map", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A loop and feed for each case keep motion and tasks from carrying over to the next.
        VirtualMainLoop caseLoop;
        auto caseFeed = MeterFeed::create(caseLoop);
        caseFeed->update({{G::playback, {{4, withFader(0)}}}});
        caseFeed->update({{G::playback, {{4, withFader(-1)}}}});
        ASSERT_TRUE(caseFeed->isFaderMoving(G::playback, 4));
        ASSERT_EQ(caseLoop.pendingCount(), 1u);

        caseFeed->update(c.next);
        EXPECT_FALSE(caseFeed->isFaderMoving(G::playback, 4));
        EXPECT_TRUE(caseFeed->faderMotionUntil().empty());
        EXPECT_FALSE(caseFeed->hasPendingMotionExpiry());
        // The loop was never advanced, so the task was cancelled by the update and did not simply
        // run out.
        EXPECT_EQ(caseLoop.pendingCount(), 0u);
    }
}

TEST_F(MeterFeedTest, AFirstFaderValueDoesNotMove) {
    // A reading without a fader leaves nothing to compare the next value with, just as an absent
    // channel does.
    feed->update({{G::input, {{0, withFader(std::nullopt, -30)}}}});
    // Channel 0 gains its first fader, channel 1 appears with one.
    feed->update({{G::input, {{0, withFader(-5, -30)}, {1, withFader(3)}}}});
    EXPECT_FALSE(feed->isFaderMoving(G::input, 0));
    EXPECT_FALSE(feed->isFaderMoving(G::input, 1));
    EXPECT_FALSE(feed->hasPendingMotionExpiry());
}

TEST_F(MeterFeedTest, NotANumberCountsAsAChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    feed->update({{G::input, {{0, withFader(nan)}}}});
    // NaN is unequal even to itself, so sending it twice reads as a moved fader.
    feed->update({{G::input, {{0, withFader(nan)}}}});
    EXPECT_TRUE(feed->isFaderMoving(G::input, 0));
}

TEST_F(MeterFeedTest, AnEqualMapNotifiesNothingAndKeepsMotion) {
    std::vector<ReadingsMap> delivered;
    // The stream begins with the current map; dropFirst skips it, so only maps from later updates
    // are collected. The token has to stay in scope for the subscription to last.
    auto token = feed->readings().stream().dropFirst().sink([&](const ReadingsMap& map) { delivered.push_back(map); });
    const ReadingsMap first{{G::input, {{0, withFader(0, -8)}}}};
    const ReadingsMap moved{{G::input, {{0, withFader(2, -8)}}}};
    feed->update(first);
    feed->update(moved);
    EXPECT_EQ(takeNotifications(), 2);
    EXPECT_EQ(delivered.size(), 2u);

    loop.advance(0.1);
    // Sent at 0.1 s, this equal map must not push the deadline to 1000.35.
    feed->update(moved);
    EXPECT_EQ(takeNotifications(), 0);
    EXPECT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(feed->isFaderMoving(G::input, 0));
    EXPECT_EQ(feed->faderMotionUntil().at(G::input).at(0), 1000.25);

    // The pending task still clears the motion at its deadline.
    loop.advance(0.15);
    EXPECT_FALSE(feed->isFaderMoving(G::input, 0));
    EXPECT_EQ(takeNotifications(), 1);
    // The expiry ends the motion only; the readings stay as last sent.
    EXPECT_EQ(feed->readings().get(), moved);
}

TEST_F(MeterFeedTest, GroupsAreIndependent) {
    // Both groups use channel index 0, so a motion recorded by index alone would show up in the
    // wrong group.
    feed->update({{G::input, {{0, withFader(0)}}}, {G::playback, {{0, withFader(0)}}}});
    feed->update({{G::input, {{0, withFader(-6)}}}, {G::playback, {{0, withFader(0)}}}});
    EXPECT_TRUE(feed->isFaderMoving(G::input, 0));
    EXPECT_FALSE(feed->isFaderMoving(G::playback, 0));
    EXPECT_FALSE(feed->isFaderMoving(G::output, 0));

    loop.advance(0.1);
    feed->update({{G::input, {{0, withFader(-6)}}}, {G::playback, {{0, withFader(4)}}}});
    // Input is due at 1000.25 and playback, which moved 0.1 s later, at 1000.35.
    EXPECT_EQ(feed->faderMotionUntil().size(), 2u);

    // Input's deadline comes first; playback keeps moving past it.
    loop.advance(0.15);
    EXPECT_FALSE(feed->isFaderMoving(G::input, 0));
    EXPECT_TRUE(feed->isFaderMoving(G::playback, 0));
    EXPECT_EQ(feed->faderMotionUntil().count(G::input), 0u);
    loop.advance(0.1);
    EXPECT_FALSE(feed->isFaderMoving(G::playback, 0));
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(MeterFeedTest, ReadingsStreamStartsWithTheCurrentMap) {
    const ReadingsMap map{{G::output, {{7, withFader(0, -1)}}}};
    feed->update(map);
    // Subscribing after the update shows that a late subscriber receives the map at once, without
    // another update.
    std::vector<ReadingsMap> delivered;
    auto token = feed->readings().stream().sink([&](const ReadingsMap& value) { delivered.push_back(value); });
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], map);
}

TEST(MeterFeed, APendingTaskOutlivesItsFeedHarmlessly) {
    VirtualMainLoop loop;
    int runs = 0;
    auto feed = MeterFeed::create(loop);
    auto token = feed->objectWillChange().subscribe([&] { ++runs; });
    feed->update({{G::input, {{0, withFader(0)}}}});
    feed->update({{G::input, {{0, withFader(1)}}}});
    runs = 0;
    // The fader change above armed a task for 0.25 s. The feed is released before that, and the
    // advance by 1 s runs past the deadline.
    feed.reset();
    loop.advance(1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// A view draws the feed when it hears of a change, in the same turn: it must
// hear once per change, only after the change is in place, and never for a
// turn that changed nothing (such as an expiry task that finds motion still
// running).
TEST_F(MeterFeedTest, ChangesAreSentOnceEachChangeIsInPlace) {
    // The readings and the fader's motion as a receiver sees them.
    using Seen = std::pair<ReadingsMap, bool>;
    std::vector<Seen> seen;
    // Reads the feed from inside the callback, so a change sent too early would record the old
    // readings or the old motion state.
    const Cancellable changes = feed->changes().sink(
        [&](const Unit&) { seen.emplace_back(feed->readings().get(), feed->isFaderMoving(G::input, 0)); });
    const ReadingsMap first{{G::input, {{0, withFader(0)}}}};
    const ReadingsMap moved{{G::input, {{0, withFader(-3)}}}};
    const ReadingsMap movedAgain{{G::input, {{0, withFader(-4)}}}};
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<Seen> expected;
    };
    // The steps share one feed and clock, so their order matters. Counted from the first move, the
    // second comes at 0.2 s and sets the deadline to 0.45 s; the old deadline at 0.25 s must stay
    // silent, and the motion ends at 0.25 + 0.2 = 0.45 s.
    const Step steps[] = {
        {"new readings", [&] { feed->update(first); }, {{first, false}}},
        {"equal readings", [&] { feed->update(first); }, {}},
        {"the fader moves", [&] { feed->update(moved); }, {{moved, true}}},
        {"it moves again before its motion runs out",
         [&] {
             loop.advance(0.2);
             feed->update(movedAgain);
         },
         {{movedAgain, true}}},
        {"the first deadline finds the motion still running", [&] { loop.advance(0.05); }, {}},
        {"the motion runs out", [&] { loop.advance(0.2); }, {{movedAgain, false}}},
        {"nothing left to run out", [&] { loop.advance(1); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared before each step, so an empty expected list means that this step sent nothing.
        seen.clear();
        step.act();
        EXPECT_EQ(seen, step.expected);
    }
}

}  // namespace
}  // namespace peakwell
