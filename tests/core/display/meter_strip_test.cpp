/*
 * Pins down how a MeterStrip turns a level, a peak and a fader value into geometry, display
 * commands, text and repaint areas. The checks follow the layout: parts() splits the strip into
 * text lines and a meter area, meter() gives the track, level bar, bands, peak line and marker,
 * and draw() lists the commands that paint them. Levels and peaks map −60 … 0 dBFS onto the track
 * height, while the fader maps −65 … 6 dB onto the same height, so 0 is the top for a level but
 * not for the fader. Later tests cover the spoken texts, equality, the areas changedParts()
 * reports between two strips, and drawing at an offset.
 */
#include "core/display/meter_strip.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "core/display/meter_palette.hpp"
#include "display_test_helpers.hpp"

namespace peakwell {
namespace {

using display_test::commandsOf;
using display_test::expectRectNear;
using display_test::textsOf;

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

// A bare meter 20 × 100: the bar is 4.6 wide at x 7.7, the track runs from y 3 to 97.
MeterStrip bareStrip() {
    MeterStrip strip;
    // Without readouts the whole height is the meter area, so the track is 100 − 2 × 3 = 94 high.
    strip.readouts = MeterReadouts::none;
    return strip;
}
constexpr Size bareSize{20, 100};
constexpr Rect bareTrack{7.7, 3, 4.6, 94};

// With a channel number, 20 × 115: number line 13 + 2, then the same meter
// area of 100 (track y 18 … 112).
MeterStrip numberedStrip(std::optional<double> fader, bool moving = false) {
    MeterStrip strip;
    strip.readouts = MeterReadouts::channelNumbers;
    strip.fader = fader;
    strip.isFaderMoving = moving;
    return strip;
}
constexpr Size numberedSize{20, 115};

TEST(MeterStripTest, BareMeterTrackIsCentredRoundedAndInsetThreePoints) {
    const auto meter = bareStrip().meter(bareSize);
    expectRectNear(meter.track, bareTrack);
    EXPECT_DOUBLE_EQ(meter.cornerRadius, 0.65);
    const auto tracks = commandsOf<FillRoundedRect>(bareStrip().draw(bareSize));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].color, meter_palette::trackBackground);
    EXPECT_DOUBLE_EQ(tracks[0].cornerRadius, 0.65);
}

// The height is (level + 60) / 60 of the 94-point track: −12 dBFS gives 0.8 × 94 = 75.2. Levels
// above 0 are held at the full 94. At −60 and below, and for NaN, there is no bar at all rather
// than one of zero height.
struct LevelCase {
    double level;
    std::optional<double> filledHeight;  // absent: no bar
};

class MeterStripLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MeterStripLevelTest, FillsTheTrackFromTheBottom) {
    auto strip = bareStrip();
    strip.level = GetParam().level;
    const auto meter = strip.meter(bareSize);
    // A missing bar has to show in three ways: no rectangle, no bands, and no clip in the display
    // list. The return keeps these cases away from the dereference of filledHeight below.
    if (!GetParam().filledHeight) {
        EXPECT_FALSE(meter.levelBar);
        EXPECT_TRUE(meter.levelBands.empty());
        EXPECT_TRUE(commandsOf<PushClip>(strip.draw(bareSize)).empty());
        return;
    }
    ASSERT_TRUE(meter.levelBar);
    const double height = *GetParam().filledHeight;
    // y grows downwards, so a bar standing on the track's bottom starts at maxY minus its height:
    // for −30 dBFS that is 97 − 47 = 50.
    expectRectNear(*meter.levelBar, {bareTrack.x, bareTrack.maxY() - height, bareTrack.width, height});
}

INSTANTIATE_TEST_SUITE_P(Levels, MeterStripLevelTest,
                         ::testing::Values(LevelCase{-60, std::nullopt}, LevelCase{-75, std::nullopt},
                                           LevelCase{minusInfinity, std::nullopt},
                                           LevelCase{std::numeric_limits<double>::quiet_NaN(), std::nullopt},
                                           LevelCase{-30, 47}, LevelCase{-12, 75.2}, LevelCase{0, 94},
                                           LevelCase{4.5, 94}));

TEST(MeterStripTest, MinusSixShowsGreenToEightyPercentAndYellowAboveWithoutRed) {
    auto strip = bareStrip();
    strip.level = -6;
    const auto meter = strip.meter(bareSize);
    // −6 dBFS fills 54 / 60 = 0.9 of the track. Green takes the part up to 0.8 and yellow the
    // remaining 0.1 × 94 = 9.4; red starts only at 0.965, so it gets no band, not even an empty
    // one.
    ASSERT_EQ(meter.levelBands.size(), 2u);
    EXPECT_EQ(meter.levelBands[0].color, meter_palette::levelGreen);
    expectRectNear(meter.levelBands[0].rect, {7.7, 97 - 75.2, 4.6, 75.2});
    EXPECT_EQ(meter.levelBands[1].color, meter_palette::levelYellow);
    expectRectNear(meter.levelBands[1].rect, {7.7, 97 - 84.6, 4.6, 9.4});
}

TEST(MeterStripTest, FullScaleShowsAllThreeBandsClippedToTheRoundedTrack) {
    auto strip = bareStrip();
    strip.level = 0;
    const auto meter = strip.meter(bareSize);
    ASSERT_EQ(meter.levelBands.size(), 3u);
    // The bands meet at 0.8 and 0.965 of the track, which is −12 and −2.1 dBFS. The three shares
    // add up to 1, so at full scale they cover the track exactly.
    EXPECT_NEAR(meter.levelBands[0].rect.height, 0.8 * 94, 1e-9);
    EXPECT_NEAR(meter.levelBands[1].rect.height, 0.165 * 94, 1e-9);
    EXPECT_NEAR(meter.levelBands[2].rect.height, 0.035 * 94, 1e-9);
    EXPECT_EQ(meter.levelBands[2].color, meter_palette::levelRed);
    EXPECT_NEAR(meter.levelBands[2].rect.y, 3, 1e-9);

    // Painted as: track, clip to the rounded track, the bands, end of clip.
    const auto list = strip.draw(bareSize);
    // The exact count also proves that nothing else is painted, and it has to hold before the list
    // is indexed. std::get throws if a command is of another type than expected.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_TRUE(std::holds_alternative<FillRoundedRect>(list[0]));
    const auto& clip = std::get<PushClip>(list[1]);
    expectRectNear(clip.rect, bareTrack);
    EXPECT_DOUBLE_EQ(clip.cornerRadius, 0.65);
    EXPECT_EQ(std::get<FillRect>(list[2]).color, meter_palette::levelGreen);
    EXPECT_EQ(std::get<FillRect>(list[4]).color, meter_palette::levelRed);
    EXPECT_TRUE(std::holds_alternative<PopClip>(list[5]));
}

TEST(MeterStripTest, PeakLineIsAbsentAtMinusSixtyAndSitsAtTheTopAboveZero) {
    // The line's centre is at 97 − 94 × (peak + 60) / 60, so −30 lies at y 50. Peaks above 0 are
    // held at the track's top, y 3, where the 0.8-high line spans 2.6 … 3.4 and so reaches 0.4
    // above the track.
    struct Case {
        double peak;
        std::optional<double> centreY;
    };
    for (const Case& c : {Case{-60, std::nullopt}, Case{-61, std::nullopt}, Case{minusInfinity, std::nullopt},
                          Case{-30, 50}, Case{0, 3}, Case{2.5, 3}}) {
        SCOPED_TRACE(c.peak);
        auto strip = bareStrip();
        strip.peak = c.peak;
        const auto meter = strip.meter(bareSize);
        ASSERT_EQ(meter.peakLine.has_value(), c.centreY.has_value());
        if (!c.centreY) continue;
        expectRectNear(*meter.peakLine, {7.7, *c.centreY - 0.4, 4.6, 0.8});
        const auto fills = commandsOf<FillRect>(strip.draw(bareSize));
        // No level is set, so there are no bands and the peak line is the only FillRect.
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].color, meter_palette::peakLine);
    }
}

// The marker's y is 112 − 94 × (fader + 65) / 71 with the fader held to −65 … 6, so 0 dB lies at
// 112 − 86.06 = 25.94. An unset fader still has a marker, at the bottom and in its own grey, and
// the moving flag does not change that colour.
struct FaderCase {
    std::optional<double> fader;
    bool moving;
    double y;
    Color color;
};

class MeterStripFaderTest : public ::testing::TestWithParam<FaderCase> {};

TEST_P(MeterStripFaderTest, MarkerPointsLeftAtTheFaderPosition) {
    const auto& c = GetParam();
    const auto meter = numberedStrip(c.fader, c.moving).meter(numberedSize);
    expectRectNear(meter.track, {7.7, 18, 4.6, 94});
    ASSERT_TRUE(meter.faderMarker);
    // The marker is as high as it is wide, six sevenths of the bar: about 3.94 here. Its points
    // come in a fixed order: the tip beside the track, then the upper and the lower right corner.
    const double size = 4.6 * 6 / 7;
    const double x0 = 12.3 + 1.38;  // track right edge + gap 0.3 × 4.6
    const auto& points = meter.faderMarker->points;
    EXPECT_NEAR(points[0].x, x0, 1e-9);
    EXPECT_NEAR(points[0].y, c.y, 1e-9);
    EXPECT_NEAR(points[1].x, x0 + size, 1e-9);
    EXPECT_NEAR(points[1].y, c.y - size / 2, 1e-9);
    EXPECT_NEAR(points[2].x, x0 + size, 1e-9);
    EXPECT_NEAR(points[2].y, c.y + size / 2, 1e-9);
    EXPECT_EQ(meter.faderMarker->color, c.color);
}

INSTANTIATE_TEST_SUITE_P(Faders, MeterStripFaderTest,
                         ::testing::Values(FaderCase{6, false, 18, meter_palette::faderResting},
                                           FaderCase{12, false, 18, meter_palette::faderResting},
                                           FaderCase{-65, false, 112, meter_palette::faderResting},
                                           FaderCase{-90, false, 112, meter_palette::faderResting},
                                           FaderCase{std::nullopt, false, 112, meter_palette::grey(0.43)},
                                           FaderCase{std::nullopt, true, 112, meter_palette::grey(0.43)},
                                           FaderCase{0, true, 112 - 94.0 * 65 / 71, meter_palette::grey(1)},
                                           FaderCase{0, false, 112 - 94.0 * 65 / 71, meter_palette::grey(0.6)}));

TEST(MeterStripTest, NinePointStripNarrowsNothingButShiftsLeftAndUsesTheSmallGap) {
    // 0.23 × 9 would be only 2.07, so the bar keeps 3.45 instead. With the shift of 0.75 the track
    // ends at 5.475, the tip is at 5.875 and the marker ends at about 8.83, just inside the strip.
    // The usual gap of 0.3 × 3.45 = 1.035 would push it past 9.
    const auto meter = numberedStrip(0).meter({9, 115});
    EXPECT_NEAR(meter.track.width, 3.45, 1e-12);
    EXPECT_NEAR(meter.track.x, (9 - 3.45) / 2 - 0.75, 1e-12);
    ASSERT_TRUE(meter.faderMarker);
    EXPECT_NEAR(meter.faderMarker->points[0].x, meter.track.maxX() + 0.4, 1e-12);
    EXPECT_NEAR(meter.faderMarker->points[1].x - meter.faderMarker->points[0].x, 3.45 * 6 / 7, 1e-12);
}

TEST(MeterStripTest, BarWidthAndMarkerGapFollowTheStripWidthUpToTheirCaps) {
    struct Case {
        double stripWidth;
        double barWidth;   // 0.23 of the strip, at most 7
        double markerGap;  // 0.3 of the bar, at most 2
    };
    // At 30 wide the bar is still proportional, 6.9, but its gap would be 2.07 and is cut to 2. At
    // 34 the bar would be 7.82 and is cut to 7. The track stays centred in all four cases, so the
    // shift to the left does not apply at these widths.
    for (const Case& c : {Case{20, 4.6, 0.3 * 4.6}, Case{30, 6.9, 2}, Case{34, 7, 2}, Case{60, 7, 2}}) {
        SCOPED_TRACE(c.stripWidth);
        const auto meter = numberedStrip(0).meter({c.stripWidth, 115});
        EXPECT_NEAR(meter.track.width, c.barWidth, 1e-12);
        EXPECT_NEAR(meter.track.midX(), c.stripWidth / 2, 1e-12);
        ASSERT_TRUE(meter.faderMarker);
        EXPECT_NEAR(meter.faderMarker->points[0].x - meter.track.maxX(), c.markerGap, 1e-12);
    }
}

TEST(MeterStripTest, VeryNarrowStripNarrowsTheBarToFortyPercent) {
    const auto meter = numberedStrip(0).meter({5, 115});
    // 0.4 × 5 = 2 is below the 3.45 that a 9-point strip keeps, so the bar gives way to the
    // strip's width. Its left edge is (5 − 2) / 2 = 1.5, less the shift of 0.75.
    EXPECT_NEAR(meter.track.width, 2, 1e-12);
    EXPECT_NEAR(meter.track.x, 1.5 - 0.75, 1e-12);
    // 5 − 2.75 − 0.4 = 1.85 of room: a smaller marker than preferred.
    ASSERT_TRUE(meter.faderMarker);
    // Six sevenths of this 2-point bar would be about 1.71, so the marker's size here comes from
    // the room beside the track and not from the narrowed bar.
    EXPECT_NEAR(meter.faderMarker->points[1].x - meter.faderMarker->points[0].x, 1.85, 1e-12);
}

TEST(MeterStripTest, NoMarkerWithoutRoomForItsSmallestSize) {
    // 3 wide: bar 1.2 at 0.15, 1.25 of room (< 1.5).
    EXPECT_FALSE(numberedStrip(0).meter({3, 115}).faderMarker);
    // 4 wide: bar 1.6 at 0.45, 1.55 of room (≥ 1.5).
    EXPECT_TRUE(numberedStrip(0).meter({4, 115}).faderMarker);

    // From 10 points on the marker needs 2 points of room beside the track.
    const double gap = 0.3 * 3.45;
    // Both tracks are placed backwards from the right edge, so that after the gap 1.99 or 2.01
    // points are left, one on each side of the limit of 2. Calling faderMarker() directly allows
    // positions chosen for this, independent of what meter() would lay out.
    const Rect tight{10 - gap - 1.99 - 3.45, 3, 3.45, 50};
    const Rect roomy{10 - gap - 2.01 - 3.45, 3, 3.45, 50};
    EXPECT_FALSE(MeterStrip::faderMarker(tight, 10, 0, false));
    const auto marker = MeterStrip::faderMarker(roomy, 10, 0, false);
    ASSERT_TRUE(marker);
    // The marker shrinks to the room it has: 3.45 × 6 / 7 would be about 2.96, but only 2.01 is
    // left.
    EXPECT_NEAR(marker->points[1].x - marker->points[0].x, 2.01, 1e-9);
}

TEST(MeterStripTest, WithoutReadoutsThereIsNoNumberMarkerOrTextAndTheMeterIsCentred) {
    auto strip = bareStrip();
    // Fader and number are set so that their absence below comes from the readouts mode and not
    // from missing values. At 8 points wide the bar is also not shifted left, since no marker
    // needs the room.
    strip.level = -10;
    strip.fader = 0;
    strip.number = 4;
    const Size size{8, 60};
    const auto meter = strip.meter(size);
    EXPECT_NEAR(meter.track.x, (8 - 3.45) / 2, 1e-12);
    EXPECT_NEAR(meter.track.y, 3, 1e-12);
    EXPECT_NEAR(meter.track.height, 54, 1e-12);
    EXPECT_FALSE(meter.faderMarker);
    const auto list = strip.draw(size);
    EXPECT_TRUE(commandsOf<DrawText>(list).empty());
    EXPECT_TRUE(commandsOf<FillTriangle>(list).empty());
}

TEST(MeterStripTest, FullReadoutsStackNumberMeterLevelAndFaderTwoPointsApart) {
    MeterStrip strip;
    strip.group = ChannelGroup::playback;
    strip.number = 3;
    strip.level = -6.25;
    strip.fader = 0;
    strip.readouts = MeterReadouts::full;
    strip.channelNumberFontSize = 9.5;
    const Size size{30, 100};

    // The heights add up to the strip: 13 + 2 + 59 + 2 + 11 + 2 + 11 = 100. The meter area takes
    // what the fixed lines and gaps leave over.
    const auto parts = strip.parts(size);
    ASSERT_TRUE(parts.numberLine && parts.levelLine && parts.faderLine);
    expectRectNear(*parts.numberLine, {0, 0, 30, 13});
    expectRectNear(parts.meterArea, {0, 15, 30, 59});
    expectRectNear(*parts.levelLine, {0, 76, 30, 11});
    expectRectNear(*parts.faderLine, {0, 89, 30, 11});

    const auto texts = commandsOf<DrawText>(strip.draw(size));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "3");
    EXPECT_EQ(texts[0].font, TextFont::monospaced(9.5, FontWeight::semibold));
    EXPECT_EQ(texts[0].color, meter_palette::grey(0.83));
    EXPECT_EQ(texts[0].position, (Point{15, 6.5}));
    // −6.25 is exact in binary, so it is a true tie and one decimal rounds it to the even digit,
    // −6.2 and not −6.3.
    EXPECT_EQ(texts[1].text, "-6.2");
    EXPECT_EQ(texts[1].font, TextFont::monospaced(9));
    EXPECT_EQ(texts[1].color, meter_palette::grey(0.92));
    EXPECT_EQ(texts[1].position, (Point{15, 81.5}));
    EXPECT_EQ(texts[1].maxWidth, 28);
    EXPECT_EQ(texts[2].text, "+0.0");
    EXPECT_EQ(texts[2].color, meter_palette::grey(0.61));
    EXPECT_EQ(texts[2].position, (Point{15, 94.5}));
    for (const auto& text : texts) {
        EXPECT_EQ(text.anchor, TextAnchor::center);
        EXPECT_DOUBLE_EQ(text.minimumScaleFactor, 0.72);
    }
}

TEST(MeterStripTest, FullReadoutsWithoutValuesShowTheDashAndAnEmptyFaderLine) {
    // A new strip has number 1 and neither level nor fader. The missing level is shown as a dash,
    // whereas the missing fader yields no text command at all, so the list holds two texts and not
    // three.
    MeterStrip strip;
    strip.readouts = MeterReadouts::full;
    EXPECT_EQ(textsOf(strip.draw({30, 100})), (std::vector<std::string>{"1", "\u2014"}));

    strip.level = minusInfinity;
    strip.fader = minusInfinity;
    const auto list = strip.draw({30, 100});
    // −∞ is written with the minus sign U+2212 and the infinity sign, unlike finite values, which
    // carry printf's plain hyphen.
    EXPECT_EQ(textsOf(list), (std::vector<std::string>{"1", "\u2212\u221e", "\u2212\u221e"}));
    EXPECT_TRUE(commandsOf<PushClip>(list).empty());  // no bar
}

std::string printed(const char* format, double value) {
    // 64 characters are ample for the values used, the longest being "+1000000.0"; snprintf would
    // cut off and still terminate anything longer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(MeterStripTest, ReadoutFormatsMatchPrintfWithZeroAsPositiveZero) {
    EXPECT_EQ(MeterStrip::levelText(std::nullopt), "\u2014");
    EXPECT_EQ(MeterStrip::faderText(std::nullopt), std::nullopt);
    // Zero is checked against literals because printf itself writes −0.0 with its sign, as "-0.0".
    EXPECT_EQ(MeterStrip::levelText(0.0), "0.0");
    EXPECT_EQ(MeterStrip::levelText(-0.0), "0.0");
    EXPECT_EQ(MeterStrip::faderText(0.0), "+0.0");
    EXPECT_EQ(MeterStrip::faderText(-0.0), "+0.0");
    // Only an exact zero loses its sign: −0.04 rounds to zero but must keep printf's "-0.0". The
    // ±1.25 cases are exact ties, which round to 1.2.
    for (const double value : {1.25, -1.25, 0.05, -0.04, 12.345, -99.95, 6.0, -6.0, 1e6, -59.99, 123456.789}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(MeterStrip::levelText(value), printed("%.1f", value));
        EXPECT_EQ(MeterStrip::faderText(value), printed("%+.1f", value));
    }
}

TEST(MeterStripTest, AccessibilityNamesTheChannelAndReadsLevelAndFader) {
    struct Case {
        ChannelGroup group;
        int number;
        std::optional<double> level;
        std::optional<double> fader;
        MeterReadouts readouts;
        const char* label;
        const char* value;
    };
    // The fader is left out of the value only for MeterReadouts::none, even though the second case
    // has one set; with the other modes a missing fader is named as unavailable. The numbers
    // follow the readout formats, so −7.25 reads −7.2 and −0.0 reads without its minus sign.
    const Case cases[] = {
        {ChannelGroup::input, 3, -12.34, 0.0, MeterReadouts::channelNumbers, "Input channel 3",
         "-12.3 dBFS, fader +0.0 dB"},
        {ChannelGroup::playback, 1, std::nullopt, 2.0, MeterReadouts::none, "Playback channel 1", "Level unavailable"},
        {ChannelGroup::output, 12, -0.0, std::nullopt, MeterReadouts::full, "Output channel 12",
         "0.0 dBFS, fader unavailable"},
        {ChannelGroup::output, 24, -3.0, -0.0, MeterReadouts::full, "Output channel 24", "-3.0 dBFS, fader +0.0 dB"},
        {ChannelGroup::input, 2, std::nullopt, -7.25, MeterReadouts::full, "Input channel 2",
         "Level unavailable, fader -7.2 dB"},
    };
    for (const Case& c : cases) {
        MeterStrip strip;
        strip.group = c.group;
        strip.number = c.number;
        strip.level = c.level;
        strip.fader = c.fader;
        strip.readouts = c.readouts;
        EXPECT_EQ(strip.accessibilityLabel(), c.label);
        EXPECT_EQ(strip.accessibilityValue(), c.value);
    }
}

TEST(MeterStripTest, StripsAreEqualOnlyWhenEveryFieldIsEqual) {
    // Each strip compared as unequal differs from this one in a single field, so a field left out
    // of the comparison cannot hide behind another.
    const MeterStrip base = numberedStrip(-3.0);
    EXPECT_EQ(base, numberedStrip(-3.0));
    EXPECT_NE(base, numberedStrip(-3.0, true));
    EXPECT_NE(base, numberedStrip(-3.5));
    auto louder = base;
    louder.peak = -1;
    EXPECT_NE(base, louder);
    auto bigger = base;
    bigger.channelNumberFontSize = 10;
    EXPECT_NE(base, bigger);
}

// Same layout as above: number 0–13, meter 15–74, level line 76–87, fader line 89–100.
TEST(MeterStripTest, ChangedPartsAreThoseTheChangedValuesTouch) {
    MeterStrip before;
    before.number = 3;
    before.level = -6.25;
    before.peak = -3;
    before.fader = 0;
    before.readouts = MeterReadouts::full;
    const Size size{30, 100};
    const Rect whole{0, 0, 30, 100}, meter{0, 15, 30, 59}, levelLine{0, 76, 30, 11}, faderLine{0, 89, 30, 11};
    // The track runs from x 11.55, 6.9 wide, over y 18 … 71; a level or peak
    // of v dBFS lies at 71 − 53 (v + 60) / 60, a peak line 0.8 high around it.
    const auto at = [](double dbfs) { return 71 - 53 * (dbfs + 60) / 60; };
    const auto rows = [](double top, double bottom) { return Rect{11.55, top, 6.9, bottom - top}; };
    // Only the rows between the old and the new top of the bar change, since the band limits stay
    // where they are. From −6.25 to −6.22 that is a sliver about 0.03 high, and the text stays
    // "-6.2", so the level line is not listed.
    const Rect levelRise = rows(at(-6.22), at(-6.25));
    const Rect levelFall = rows(at(-6.25), at(-9));
    // The lines at −1 and −3 span about 18.48 … 19.28 and 20.25 … 21.05, so they stay two
    // rectangles, the new one first. The line at −2.9 starts at about 20.16 and overlaps the old
    // one, so that case expects a single rectangle down to 21.05.
    const Rect newPeak = rows(at(-1) - 0.4, at(-1) + 0.4), oldPeak = rows(at(-3) - 0.4, at(-3) + 0.4);
    // Each change is applied to a copy of the same starting strip. A fader change asks for the
    // whole meter area, which then stands in for the separate level rows too, and a start of
    // movement leaves the fader's text line alone. Number, group, number size and readouts ask for
    // the whole strip.
    struct Case {
        const char* change;
        void (*apply)(MeterStrip&);
        std::vector<Rect> parts;
    };
    const Case cases[] = {
        {"nothing", [](MeterStrip&) {}, {}},
        {"level, same text", [](MeterStrip& s) { s.level = -6.22; }, {levelRise}},
        {"level and its text", [](MeterStrip& s) { s.level = -9; }, {levelFall, levelLine}},
        {"level below the track, new text", [](MeterStrip& s) { s.level = -70; }, {rows(at(-6.25), 71), levelLine}},
        {"peak, apart from its old line", [](MeterStrip& s) { s.peak = -1; }, {newPeak, oldPeak}},
        {"peak, over its old line", [](MeterStrip& s) { s.peak = -2.9; }, {rows(at(-2.9) - 0.4, at(-3) + 0.4)}},
        {"peak gone", [](MeterStrip& s) { s.peak = std::nullopt; }, {oldPeak}},
        {"level up to the peak", [](MeterStrip& s) { s.level = -3; }, {rows(at(-3), at(-6.25)), levelLine}},
        {"fader", [](MeterStrip& s) { s.fader = -3; }, {meter, faderLine}},
        {"fader starts moving", [](MeterStrip& s) { s.isFaderMoving = true; }, {meter}},
        {"level and fader", [](MeterStrip& s) { s.level = -1, s.fader = 2; }, {meter, levelLine, faderLine}},
        {"number", [](MeterStrip& s) { s.number = 4; }, {whole}},
        {"group", [](MeterStrip& s) { s.group = ChannelGroup::output; }, {whole}},
        {"number size", [](MeterStrip& s) { s.channelNumberFontSize = 9; }, {whole}},
        {"readouts", [](MeterStrip& s) { s.readouts = MeterReadouts::channelNumbers; }, {whole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        MeterStrip after = before;
        c.apply(after);
        // The new strip is asked, with the old one as the argument. The order of the returned
        // rectangles counts, because they are compared index by index.
        const auto parts = after.changedParts(before, size);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) expectRectNear(parts[i], c.parts[i]);
    }
}

TEST(MeterStripTest, DrawingMovedByAnOffsetMovesEveryCommand) {
    // With full readouts and all three values set, the list holds the track, clip, bands, peak
    // line, marker and texts, so an offset missed in one kind of command shows up.
    MeterStrip strip;
    strip.readouts = MeterReadouts::full;
    strip.level = -3;
    strip.peak = -1;
    strip.fader = 2;
    const Size size{30, 100};
    const auto local = strip.draw(size);
    DisplayList moved;
    // The commands are appended to a list the caller owns. It starts out empty here, so its
    // indices match those of the local drawing.
    strip.appendDrawing(moved, size, 40, 7);
    ASSERT_EQ(local.size(), moved.size());
    for (std::size_t i = 0; i < local.size(); ++i) EXPECT_EQ(translated(local[i], 40, 7), moved[i]) << i;
}

}  // namespace
}  // namespace peakwell
