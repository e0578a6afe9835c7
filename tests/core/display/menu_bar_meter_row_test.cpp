/*
 * Checks the row of small level bars for the menu bar, from meter readings to filled rectangles.
 * Readings are first normalised into channels between 0 and 1, channels are grouped into banks,
 * and drawing turns each channel into a track, up to three colour bands and an optional peak mark.
 * Many tests build a row straight from channels, so a failure there lies in the drawing and not in
 * the normalising. In these drawings a higher level lies at a greater y.
 */
#include "core/display/menu_bar_meter_row.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/meters/meter_model.hpp"
#include "display_test_helpers.hpp"

namespace peakwell {
namespace {

using display_test::expectRectNear;
using Channel = MenuBarMeterRow::Channel;

const FixedAdvanceTextMetrics kMetrics{0.6};
const MenuBarAppearance kDark{{1, 1, 1, 1}};

// Leaves the fader empty, since these tests look only at level and peak.
MeterReading reading(std::optional<double> level, std::optional<double> peak = std::nullopt) {
    return MeterReading{level, peak, std::nullopt, 0};
}

// A row of single-channel banks, 22 high with a 1-point inset: bars from y 1, 20 high.
MenuBarMeterRow singleBar(Channel channel) { return MenuBarMeterRow({{channel}}, 22, 1, kDark); }

// Selecting 12 inputs would need two banks, but the row takes only the first 8 columns of a group,
// so the bank sizes are 8 and 2. Keys in the readings start at 0, so key 7 is the last column
// shown and key 8 is dropped.
TEST(MenuBarMeterRowTest, BuildsOneBankPerVisibleGroupFromItsColumns) {
    SettingsStore store;
    MeterModel model(store, kMetrics);
    model.select(12, ChannelGroup::input);
    model.select(2, ChannelGroup::playback);
    model.setVisible(false, ChannelGroup::output);

    ReadingsMap readings;
    readings[ChannelGroup::input][0] = reading(-30);
    readings[ChannelGroup::input][7] = reading(0, 0);
    readings[ChannelGroup::input][8] = reading(0, 0);  // beyond the first bank: not shown
    readings[ChannelGroup::playback][1] = reading(std::nullopt, -3);
    readings[ChannelGroup::output][0] = reading(0);  // hidden group

    const MenuBarMeterRow row(model, readings, 22, 1, kDark);
    // The sizes are asserted before indexing, because a missing bank would otherwise be read out
    // of bounds.
    ASSERT_EQ(row.banks.size(), 2u);
    ASSERT_EQ(row.banks[0].size(), 8u);
    ASSERT_EQ(row.banks[1].size(), 2u);
    EXPECT_EQ(row.banks[0][0], Channel(0.5, std::nullopt));
    EXPECT_EQ(row.banks[0][1], Channel());
    EXPECT_EQ(row.banks[0][7], Channel(1, 1));
    EXPECT_EQ(row.banks[1][1], Channel());  // a peak alone is not shown
    // 8 and 2 columns: 5 × 10 + 4 + 4.
    EXPECT_EQ(row.imageWidth(), 58);
    EXPECT_EQ(row.imageSize(), (Size{58, 22}));

    // The third group adds 2 columns and one more gap of 4 between banks: 5 × 12 + 4 + 2 × 4 = 72.
    model.setVisible(true, ChannelGroup::output);
    EXPECT_EQ(MenuBarMeterRow(model, readings, 22, 1, kDark).imageWidth(), 5 * 12 + 4 + 8);
}

TEST(MenuBarMeterRowTest, ChannelNormalisesLevelAndPeakToTheBar) {
    struct Case {
        std::optional<MeterReading> reading;
        Channel expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The scale runs from -60 to 0, so -6 becomes 54 / 60 = 0.9 and values outside are clamped. A
    // peak at or below -60 is dropped instead of becoming 0, and a missing or NaN level gives an
    // empty channel even when a peak is present.
    const Case cases[] = {
        {std::nullopt, Channel()},
        {reading(-6), Channel(0.9, std::nullopt)},
        {reading(-80, -40), Channel(0, 20.0 / 60)},
        {reading(5, 9), Channel(1, 1)},
        {reading(-30, -60), Channel(0.5, std::nullopt)},
        {reading(-30, -75), Channel(0.5, std::nullopt)},
        {reading(std::nullopt, -10), Channel()},
        {reading(nan, nan), Channel()},
        {reading(-std::numeric_limits<double>::infinity()), Channel()},
    };
    for (const Case& c : cases) {
        const Channel channel(c.reading);
        EXPECT_NEAR(channel.level, c.expected.level, 1e-12);
        // Asserted first so that the peaks are dereferenced only when both exist.
        ASSERT_EQ(channel.peak.has_value(), c.expected.peak.has_value());
        if (channel.peak) {
            EXPECT_NEAR(*channel.peak, *c.expected.peak, 1e-12);
        }
    }
}

// The order of the fills is fixed: the track over the full height, then the bands from the bottom
// up. Green ends at 0.8 of the bar, so a level of 0.9 leaves 0.1 for yellow, which is 2 of the 20
// points.
TEST(MenuBarMeterRowTest, MinusSixShowsGreenAndYellowWithoutRed) {
    const auto fills = singleBar(Channel(0.9, std::nullopt)).draw();
    ASSERT_EQ(fills.size(), 3u);
    expectRectNear(fills[0].rect, {3.5, 1, 2, 20});
    EXPECT_EQ(fills[0].color, (Color{1, 1, 1, 0.17}));
    expectRectNear(fills[1].rect, {3.5, 1, 2, 0.8 * 20});
    EXPECT_EQ(fills[1].color, (Color{0.13, 0.74, 0.35, 1}));  // green
    expectRectNear(fills[2].rect, {3.5, 1 + 16, 2, 0.1 * 20});
    EXPECT_EQ(fills[2].color, (Color{0.84, 0.69, 0.21, 1}));  // yellow
}

// Yellow runs from 0.8 to 0.965 and red takes the last 0.035, so the heights 16, 3.3 and 0.7 add
// up to the whole bar.
TEST(MenuBarMeterRowTest, FullScaleShowsEightyPercentGreenThenYellowThenRed) {
    const auto fills = singleBar(Channel(1, std::nullopt)).draw();
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_NEAR(fills[1].rect.height, 16, 1e-12);
    EXPECT_NEAR(fills[2].rect.height, 0.165 * 20, 1e-12);
    EXPECT_EQ(fills[3].color, (Color{0.91, 0.39, 0.30, 1}));  // red
    EXPECT_NEAR(fills[3].rect.y, 1 + 16 + 3.3, 1e-12);
    EXPECT_NEAR(fills[3].rect.height, 0.035 * 20, 1e-9);
    EXPECT_NEAR(fills[3].rect.maxY(), 21, 1e-9);
}

TEST(MenuBarMeterRowTest, PeakMarkIsOnePointWiderThanTheBarAndStaysInsideTheBarArea) {
    struct Case {
        Channel channel;
        std::optional<double> y;
    };
    // The mark is 1 high and centred on its value: 1 + 0.5 × 20 - 0.5 = 10.5. At the ends it is
    // pushed inside, so a full peak starts at 20 instead of 20.5 and a zero peak at 1 instead of
    // 0.5.
    for (const Case& c : {Case{Channel(0, std::nullopt), std::nullopt}, Case{Channel(0.5, 0.5), 10.5},
                          Case{Channel(0.2, 1), 20}, Case{Channel(0, 0.0), 1}}) {
        const auto fills = singleBar(c.channel).draw();
        if (!c.y) {
            ASSERT_EQ(fills.size(), 1u);  // the track only
            continue;
        }
        const FillRect& peak = fills.back();
        expectRectNear(peak.rect, {3, *c.y, 3, 1});
        EXPECT_EQ(peak.color, kDark.labelColor);
    }
}

// The second bank starts at 8.5 + 5 + 4 = 17.5. Empty channels still draw their track, which is
// why three fills come back.
TEST(MenuBarMeterRowTest, ColumnsAreFivePointsAndBanksFourMoreApart) {
    const MenuBarMeterRow row({{Channel(), Channel()}, {Channel()}}, 22, 1, kDark);
    const auto fills = row.draw();
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_DOUBLE_EQ(fills[0].rect.x, 3.5);
    EXPECT_DOUBLE_EQ(fills[1].rect.x, 8.5);
    EXPECT_DOUBLE_EQ(fills[2].rect.x, 17.5);
    EXPECT_EQ(row.imageWidth(), 23);
}

TEST(MenuBarMeterRowTest, InsetIsOneDevicePixel) {
    // The inset is 1 divided by the backing scale, but no more than 1: a scale of 0.5, a missing
    // one and NaN all fall back to 1.
    EXPECT_EQ(MenuBarMeterRow::verticalInsetFor(2.0), 0.5);
    EXPECT_EQ(MenuBarMeterRow::verticalInsetFor(1.0), 1);
    EXPECT_EQ(MenuBarMeterRow::verticalInsetFor(std::nullopt), 1);
    EXPECT_EQ(MenuBarMeterRow::verticalInsetFor(0.5), 1);
    EXPECT_EQ(MenuBarMeterRow::verticalInsetFor(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(MenuBarMeterRow::imageHeight(24, 22), 24);
    // A height of 0 is replaced by the second argument.
    EXPECT_EQ(MenuBarMeterRow::imageHeight(0, 22), 22);

    // At backing scale 2 the bars leave half a point at top and bottom.
    const MenuBarMeterRow row({{Channel(1, 1)}}, 22, MenuBarMeterRow::verticalInsetFor(2.0), kDark);
    // The fills are track, green, yellow, red and then the peak, so index 3 is the red band. The
    // bar area is 22 - 2 × 0.5 = 21 high.
    const auto fills = row.draw();
    expectRectNear(fills[0].rect, {3.5, 0.5, 2, 21});
    EXPECT_NEAR(fills[3].rect.maxY(), 21.5, 1e-9);      // red reaches the top of the bar area
    EXPECT_NEAR(fills.back().rect.maxY(), 21.5, 1e-9);  // so does a full-scale peak
}

// Each unequal row differs from the first in one input only: the label colour, the inset or the
// peak.
TEST(MenuBarMeterRowTest, RowsCompareByEverythingThatIsDrawn) {
    const MenuBarMeterRow row({{Channel(0.5, 0.7)}}, 22, 1, kDark);
    EXPECT_EQ(row, MenuBarMeterRow({{Channel(0.5, 0.7)}}, 22, 1, kDark));
    EXPECT_NE(row, MenuBarMeterRow({{Channel(0.5, 0.7)}}, 22, 1, MenuBarAppearance{{0, 0, 0, 1}}));
    EXPECT_NE(row, MenuBarMeterRow({{Channel(0.5, 0.7)}}, 22, 0.5, kDark));
    EXPECT_NE(row, MenuBarMeterRow({{Channel(0.5, std::nullopt)}}, 22, 1, kDark));
}

TEST(MenuBarMeterRowTest, IconHasThreeBlackBarsTwoPointsAboveTheBottom) {
    const auto bars = MenuBarMeterRow::iconBars();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].rect, (Rect{2, 2, 3, 6}));
    EXPECT_EQ(bars[1].rect, (Rect{7, 2, 3, 11}));
    EXPECT_EQ(bars[2].rect, (Rect{12, 2, 3, 8}));
    for (const auto& bar : bars) EXPECT_EQ(bar.color, (Color{0, 0, 0, 1}));
    EXPECT_EQ(MenuBarMeterRow::iconSize, (Size{17, 16}));
}

}  // namespace
}  // namespace peakwell
