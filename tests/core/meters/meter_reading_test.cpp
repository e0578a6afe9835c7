/*
 * Checks the names, order and colours of the channel groups, how a reading's peak is held and then
 * falls, and how one map of readings is copied over another. A reading is written as level, peak,
 * fader and hold deadline, where the first three may be absent. Times and elapsed seconds are
 * passed in, so no clock is involved.
 */
#include "core/meters/meter_reading.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace peakwell {
namespace {

TEST(ChannelGroup, RawValuesAreExactAndCanonicallyOrdered) {
    EXPECT_EQ(channel_group::rawValue(ChannelGroup::input), "Input");
    EXPECT_EQ(channel_group::rawValue(ChannelGroup::playback), "Playback");
    EXPECT_EQ(channel_group::rawValue(ChannelGroup::output), "Output");
    EXPECT_EQ(channel_group::allCases[0], ChannelGroup::input);
    EXPECT_EQ(channel_group::allCases[2], ChannelGroup::output);
    for (auto group : channel_group::allCases) {
        EXPECT_EQ(channel_group::fromRawValue(channel_group::rawValue(group)), group);
    }
    // Names must match exactly: case isn't folded and spaces aren't trimmed, so a near miss gives
    // no group.
    for (const char* wrong : {"input", "INPUT", "Input ", " Playback", "Outputs", ""}) {
        EXPECT_EQ(channel_group::fromRawValue(wrong), std::nullopt) << wrong;
    }
}

TEST(ChannelGroup, DividerColours) {
    EXPECT_EQ(channel_group::dividerColor(ChannelGroup::input), (Color{143 / 255.0, 41 / 255.0, 32 / 255.0, 1}));
    EXPECT_EQ(channel_group::dividerColor(ChannelGroup::playback), (Color{56 / 255.0, 99 / 255.0, 145 / 255.0, 1}));
    EXPECT_EQ(channel_group::dividerColor(ChannelGroup::output), (Color{80 / 255.0, 135 / 255.0, 55 / 255.0, 1}));
}

TEST(MeterReading, FirstLevelSetsLevelPeakAndHold) {
    MeterReading reading;
    reading.update(-12, 100, 0);
    // The hold lasts 0.7 s from the update: 100 + 0.7 = 100.7.
    EXPECT_EQ(reading, (MeterReading{-12.0, -12.0, std::nullopt, 100.7}));
}

// A level equal to the peak counts as a new peak. The peak itself doesn't change, but its deadline
// moves from 100.7 to 101.7.
TEST(MeterReading, EqualLevelRestartsTheHold) {
    MeterReading reading{-20.0, -6.0, std::nullopt, 100.7};
    reading.update(-6, 101, 0);
    EXPECT_EQ(reading.peak, -6.0);
    EXPECT_DOUBLE_EQ(reading.holdUntil, 101.7);
}

struct DecayCase {
    const char* name;
    double level;
    double time;
    double elapsed;
    double expectedPeak;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name.
void PrintTo(const DecayCase& c, std::ostream* out) { *out << c.name; }

class MeterReadingDecay : public ::testing::TestWithParam<DecayCase> {};

// The peak of -6 is held until 100.0, inclusive. After that it drops by 22 × elapsed, so half a
// second takes it to -17, but never under the new level: with a level of -10 it stops there.
TEST_P(MeterReadingDecay, HoldsThenFallsTwentyTwoDecibelsPerSecond) {
    const auto& c = GetParam();
    MeterReading reading{-30.0, -6.0, 3.0, 100.0};
    reading.update(c.level, c.time, c.elapsed);
    EXPECT_EQ(reading.level, c.level);
    EXPECT_DOUBLE_EQ(*reading.peak, c.expectedPeak);
    EXPECT_EQ(reading.holdUntil, 100.0) << "a falling peak keeps its hold time";
    EXPECT_EQ(reading.fader, 3.0) << "the fader is never touched";
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterReadingDecay,
                         ::testing::Values(DecayCase{"HoldStillInForceAtDeadline", -30, 100.0, 0.5, -6},
                                           DecayCase{"HoldInForceBeforeDeadline", -30, 99.0, 0.5, -6},
                                           DecayCase{"DecaysAfterHold", -30, 100.1, 0.5, -17},
                                           DecayCase{"NeverBelowNewLevel", -10, 100.1, 0.5, -10},
                                           DecayCase{"NoElapsedNoFall", -30, 100.1, 0.0, -6}),
                         [](const auto& info) { return info.param.name; });

// A reading that so far held only a fader value gets its level and peak from the first update, and
// the fader stays at -5.
TEST(MeterReading, FaderOnlyReadingGainsLevelAndPeak) {
    MeterReading reading{std::nullopt, std::nullopt, -5.0, 0};
    reading.update(-40, 10, 0);
    EXPECT_EQ(reading, (MeterReading{-40.0, -40.0, -5.0, 10.7}));
}

// A level of 0.0 is a real reading and must not compare equal to having none.
TEST(MeterReading, AbsentDiffersFromPresent) {
    EXPECT_NE(MeterReading{}, (MeterReading{0.0, std::nullopt, std::nullopt, 0}));
    EXPECT_EQ(MeterReading{}, (MeterReading{std::nullopt, std::nullopt, std::nullopt, 0}));
}

// The target must end up equal to the source, so leftover groups and channels have to go and a
// group without channels must still be present.
TEST(ReadingsAssignment, MakesTheTargetEqualToTheSourceWhateverItHeld) {
    using G = ChannelGroup;
    const MeterReading a{-20.0, -10.0, std::nullopt, 5.0};
    const MeterReading b{std::nullopt, std::nullopt, -3.0, 0};
    struct Case {
        const char* name;
        ReadingsMap target;
        ReadingsMap source;
    };
    const std::vector<Case> cases{
        {"into nothing", {}, {{G::input, {{0, a}, {1, b}}}}},
        {"nothing over something", {{G::input, {{0, a}}}}, {}},
        {"same shape, new values", {{G::input, {{0, a}, {1, b}}}}, {{G::input, {{0, b}, {1, a}}}}},
        {"a group gone, another new", {{G::input, {{0, a}}}, {G::output, {{3, b}}}}, {{G::playback, {{2, a}}}}},
        {"channels gone and new", {{G::output, {{0, a}, {1, a}, {5, b}}}}, {{G::output, {{1, b}, {7, a}}}}},
        {"an empty group kept", {{G::input, {{0, a}}}}, {{G::input, {}}, {G::output, {{0, b}}}}},
    };
    // Each case is copied, because the assignment changes its target and the list is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        assignReadings(c.target, c.source);
        EXPECT_EQ(c.target, c.source);
    }
}

}  // namespace
}  // namespace peakwell
