/*
 * Checks a clock that decides whether a frame is still fresh enough to use. It compares the time
 * passed since the clock was made with the time passed between the first stamp and the current
 * one; the difference is the lag. An accepted frame moves lastFreshAt, while a refused one changes
 * nothing, so refusals cannot postpone the timeout.
 */
#include "core/mobile_frame/mobile_meter_stream_clock.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace peakwell {
namespace {

TEST(MobileMeterStreamClockTest, WorkedExample) {
    MobileMeterStreamClock clock(100);
    EXPECT_EQ(clock.lastFreshAt(), 100);
    EXPECT_FALSE(clock.firstStamp().has_value());
    EXPECT_FALSE(clock.latestStamp().has_value());

    EXPECT_TRUE(clock.accept(0.0, 101));  // lag 1.0
    EXPECT_EQ(clock.firstStamp(), 0.0);
    EXPECT_TRUE(clock.accept(0.5, 102.5));  // lag 2.5 - 0.5 = 2.0
    EXPECT_EQ(clock.latestStamp(), 0.5);
    EXPECT_EQ(clock.lastFreshAt(), 102.5);
    EXPECT_FALSE(clock.accept(0.8, 103.5));  // lag 3.5 - 0.8 = 2.7
    EXPECT_EQ(clock.latestStamp(), 0.5);
    EXPECT_EQ(clock.lastFreshAt(), 102.5);

    EXPECT_TRUE(clock.accept(std::nullopt, 104));  // only moves lastFreshAt
    EXPECT_EQ(clock.lastFreshAt(), 104);
    EXPECT_EQ(clock.firstStamp(), 0.0);
    EXPECT_EQ(clock.latestStamp(), 0.5);

    EXPECT_FALSE(clock.accept(0.4, 104.5));  // older than the latest stamp
    // Measured from the last accepted frame at 104: 2.3 s is still in time, 2.4 s is not.
    EXPECT_FALSE(clock.hasTimedOut(106.3));
    EXPECT_TRUE(clock.hasTimedOut(106.4));
    EXPECT_FALSE(clock.accept(std::nullopt, 106.4));
    // Its lag would be 6.4 - 6.4 = 0, so the timeout alone refuses it.
    EXPECT_FALSE(clock.accept(6.4, 106.4));
    EXPECT_FALSE(clock.accept(std::nullopt, 200));
    EXPECT_EQ(clock.lastFreshAt(), 104);
    EXPECT_EQ(clock.latestStamp(), 0.5);
}

TEST(MobileMeterStreamClockTest, FirstFrameMustArriveWithinTheTimeout) {
    MobileMeterStreamClock late(10);
    EXPECT_TRUE(late.hasTimedOut(12.4));
    EXPECT_FALSE(late.accept(0.0, 12.4));

    // The first frame's travel time counts against the lag budget.
    MobileMeterStreamClock clock(10);
    // The first stamp is the zero point, so its size does not matter: the lag is (12.3 - 10) - (50
    // - 50) = 2.3.
    EXPECT_TRUE(clock.accept(50.0, 12.3));    // lag 2.3
    EXPECT_FALSE(clock.accept(50.0, 12.45));  // lag 2.45, though the last frame came 0.15 s ago
    EXPECT_TRUE(clock.accept(50.1, 12.45));   // lag 2.35
}

TEST(MobileMeterStreamClockTest, RefusesBadStampsWithoutChangingTheClock) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double stamp;
    } refused[] = {
        {"negative first stamp", -0.5},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"plus infinity", inf},
        {"minus infinity", -inf},
    };
    for (const auto& c : refused) {
        // A new clock for each case keeps the cases independent.
        MobileMeterStreamClock clock(0);
        EXPECT_FALSE(clock.accept(c.stamp, 1)) << c.name;
        EXPECT_EQ(clock.lastFreshAt(), 0) << c.name;
        EXPECT_FALSE(clock.firstStamp().has_value()) << c.name;
        EXPECT_FALSE(clock.latestStamp().has_value()) << c.name;
    }
    MobileMeterStreamClock clock(0);
    EXPECT_TRUE(clock.accept(3.0, 1));
    EXPECT_TRUE(clock.accept(3.0, 1.5));  // an equal stamp is not older
    // An infinite stamp is refused after a valid one too, and both stored times stay put.
    EXPECT_FALSE(clock.accept(inf, 2));
    EXPECT_EQ(clock.latestStamp(), 3.0);
    EXPECT_EQ(clock.lastFreshAt(), 1.5);
}

}  // namespace
}  // namespace peakwell
