/*
 * Checks the dBFS scale drawn beside the level meters, first as absolute coordinates for one size
 * and then against a MeterStrip of the same height. Each test draws a display list, picks out its
 * commands by type and reads them by index, so the paint order, four mark labels and then two
 * captions, is part of what is checked. The comparison with the strip matters because a mark reads
 * correctly only if both lay out their tracks alike.
 */
#include "core/display/meter_scale.hpp"

#include <gtest/gtest.h>

#include "core/display/meter_palette.hpp"
#include "core/display/meter_strip.hpp"
#include "display_test_helpers.hpp"

namespace peakwell {
namespace {

using display_test::commandsOf;
using display_test::expectRectNear;

// A 27 × 100 scale: 13 + 2 above, 2 + 11 + 2 + 11 below, so the marks area
// is y 15 … 74 and its track y 18 … 71 (53 high).
constexpr Size scaleSize{27, 100};

TEST(MeterScaleTest, MarksSitOnTheMeterTrackWithRightAlignedLabelsAndTicks) {
    const MeterScale scale{6};
    expectRectNear(MeterScale::drawingArea(scaleSize), {0, 15, 27, 59});
    expectRectNear(MeterScale::track(scaleSize), {0, 18, 27, 53});

    const auto list = scale.draw(scaleSize);
    const auto texts = commandsOf<DrawText>(list);
    const auto ticks = commandsOf<FillRect>(list);
    ASSERT_EQ(texts.size(), 6u);
    ASSERT_EQ(ticks.size(), 4u);
    const char* labels[] = {"0", "\u221212", "\u221230", "\u221248"};
    // A mark lies (dBFS + 60) / 60 of the track height above its bottom at 71: −12 gives 0.8,
    // hence 71 − 42.4 = 28.6.
    const double ys[] = {18, 71 - 0.8 * 53, 71 - 0.5 * 53, 71 - 0.2 * 53};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].text, labels[i]);
        EXPECT_EQ(texts[i].font, TextFont::monospaced(7));
        EXPECT_EQ(texts[i].color, meter_palette::grey(0.58));
        EXPECT_EQ(texts[i].anchor, TextAnchor::trailing);
        EXPECT_NEAR(texts[i].position.x, 21, 1e-12);
        EXPECT_NEAR(texts[i].position.y, ys[i], 1e-9);
        expectRectNear(ticks[i].rect, {23, ys[i], 3, 1}, 1e-9);
        EXPECT_EQ(ticks[i].color, meter_palette::grey(0.32));
    }
    EXPECT_EQ(texts[4].text, "dBFS");
    EXPECT_EQ(texts[4].color, meter_palette::grey(0.74));
    EXPECT_EQ(texts[4].position, (Point{21, 76 + 5.5}));
    EXPECT_EQ(texts[5].text, "dB");
    EXPECT_EQ(texts[5].color, meter_palette::grey(0.55));
    EXPECT_EQ(texts[5].position, (Point{21, 89 + 5.5}));
    EXPECT_EQ(texts[5].font, TextFont::monospaced(8));
    EXPECT_EQ(MeterScale::accessibilityLabel, "Shared dBFS scale");
}

TEST(MeterScaleTest, TrackAndCaptionsFaceTheFullReadoutStripsOfTheSameHeight) {
    MeterStrip strip;
    strip.readouts = MeterReadouts::full;
    for (const double height : {60.0, 100.0, 233.5}) {
        SCOPED_TRACE(height);
        const auto track = strip.meter({30, height}).track;
        const auto scaleTrack = MeterScale::track({27, height});
        EXPECT_DOUBLE_EQ(track.y, scaleTrack.y);
        EXPECT_DOUBLE_EQ(track.height, scaleTrack.height);
        const auto parts = strip.parts({30, height});
        const auto captions = commandsOf<DrawText>(MeterScale{}.draw({27, height}));
        // Indices 4 and 5 are the captions, after the four mark labels; each must share its centre
        // line with the matching readout of the strip.
        EXPECT_DOUBLE_EQ(captions[4].position.y, parts.levelLine->midY());
        EXPECT_DOUBLE_EQ(captions[5].position.y, parts.faderLine->midY());
    }
}

TEST(MeterScaleTest, LabelInsetMovesLabelsButNotTicks) {
    const auto list = MeterScale{10}.draw(scaleSize);
    // The label x is the width less the inset, 27 − 10 = 17, while the tick keeps its x of 23.
    EXPECT_NEAR(commandsOf<DrawText>(list)[0].position.x, 17, 1e-12);
    EXPECT_NEAR(commandsOf<FillRect>(list)[0].rect.x, 23, 1e-12);
}

}  // namespace
}  // namespace peakwell
