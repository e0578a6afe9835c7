/*
 * Checks how a model, readings and fader motion are composed into a picture of the panel, and what
 * is done with that picture afterwards. Composing first chooses between side by side and stacked,
 * takes the deck layout for that form, and places strips, scales, headings and dividers in panel
 * coordinates. The picture then goes three ways: into a display list, into the frames reported to
 * the model, and into a comparison with an earlier picture that tells what to redraw. Strips and
 * scales work in their own coordinates, so the tests add the frame's origin wherever they compare
 * positions.
 */
#include "core/display/meter_panel.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/display/meter_palette.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "display_test_helpers.hpp"

namespace peakwell {
namespace {

using display_test::commandsOf;
using display_test::expectRectNear;
using G = ChannelGroup;

// Readout pitch 29, channel-number widths 4.7 and 8.9, as everywhere in the display tests.
const FixedAdvanceTextMetrics kMetrics{0.6};

class MeterPanelTest : public ::testing::Test {
protected:
    // The model is built from the store, so the store has to stay declared ahead of it.
    SettingsStore store;
    MeterModel model{store, kMetrics};
    ReadingsMap readings;
    MeterFeed::MotionMap motion;

    // Composes anew from the present state of the fixture. Tests change the model, readings or
    // motion and call this again to get the next picture.
    MeterPanelPicture compose(Size size) { return MeterPanel::compose(model, readings, motion, size); }

    // The pointers lead into the picture's own strips, in their order there. The picture has to be
    // a named object that outlives them and whose strips are not added to or removed.
    static std::vector<const PlacedMeterStrip*> stripsOf(const MeterPanelPicture& picture, G group) {
        std::vector<const PlacedMeterStrip*> found;
        for (const auto& placed : picture.strips) {
            if (placed.strip.group == group) found.push_back(&placed);
        }
        return found;
    }
};

TEST_F(MeterPanelTest, WithoutVisibleGroupsOnlyTheViewChannelsButtonIsShownAndReported) {
    for (const G group : channel_group::allCases) model.setVisible(false, group);
    const auto picture = compose({200, 100});

    ASSERT_TRUE(picture.viewChannelsButton);
    // The button of 92 × 16 is centred in the panel: (200 - 92) / 2 = 54 and (100 - 16) / 2 = 42.
    const Rect button{54, 42, 92, 16};
    EXPECT_EQ(picture.viewChannelsButton->frame, button);
    EXPECT_EQ(picture.controlFrames, std::vector<Rect>{button});
    EXPECT_TRUE(picture.groupFrames.empty());
    EXPECT_TRUE(picture.strips.empty());
    EXPECT_TRUE(picture.chrome.empty());
    EXPECT_EQ(std::string(ViewChannelsButton::title), "View Channels");
    const std::vector<ViewChannelsButton::Toggle> toggles{
        {G::input, "Input", false}, {G::playback, "Playback", false}, {G::output, "Output", false}};
    EXPECT_EQ(picture.viewChannelsButton->toggles, toggles);
    // The panel still paints its background, and the clip that was pushed is popped again even
    // though nothing lies between them.
    EXPECT_EQ(picture.displayList(),
              (DisplayList{PushClip{{0, 0, 200, 100}, 5},
                           FillRoundedRect{{0, 0, 200, 100}, 5, meter_palette::panelBackground}, PopClip{}}));

    // The result says whether any frame in the model changed. Here the button's frame is new to
    // it.
    EXPECT_TRUE(MeterPanel::reportFrames(model, picture));
    EXPECT_EQ(model.controlFrames(), std::vector<Rect>{button});

    // Ticking a group brings the meters back and the control frame goes.
    model.setVisible(true, G::playback);
    const auto shown = compose({200, 100});
    EXPECT_FALSE(shown.viewChannelsButton);
    EXPECT_EQ(stripsOf(shown, G::playback).size(), 2u);
    // This report has to do two things at once: bring in the group frames and clear the frame of
    // the button that is gone. If the old one stayed, the model would still hold a control that is
    // no longer on the panel.
    EXPECT_TRUE(MeterPanel::reportFrames(model, shown));
    EXPECT_TRUE(model.controlFrames().empty());
    EXPECT_EQ(model.meterGroupFrames(), shown.groupFrames);
    EXPECT_FALSE(MeterPanel::reportFrames(model, shown));  // unchanged frames are not assigned again
}

TEST_F(MeterPanelTest, StacksFromTheThresholdHeightOn) {
    EXPECT_FALSE(compose({150, 5000}).stacked);  // the threshold starts at +∞
    model.setStackedHeightThreshold(300);
    // The threshold itself already counts as stacked, while half a point less does not.
    for (const auto& [height, stacked] : {std::pair{299.5, false}, std::pair{300.0, true}, std::pair{420.0, true}}) {
        SCOPED_TRACE(height);
        const auto picture = compose({150, height});
        EXPECT_EQ(picture.stacked, stacked);
        // Comparing with a layout made separately shows that the panel passes its whole size and
        // the chosen form on unchanged.
        EXPECT_EQ(picture.layout, MeterDeckLayout(model, {150, height}, stacked));
        ASSERT_EQ(picture.groupFrames.size(), 3u);
        if (stacked) {
            // One block per group, one under the other.
            EXPECT_EQ(picture.groupFrames[0].bounds.x, picture.groupFrames[1].bounds.x);
            EXPECT_GT(picture.groupFrames[1].bounds.y, picture.groupFrames[0].bounds.maxY());
        } else {
            EXPECT_EQ(picture.groupFrames[0].bounds.y, picture.groupFrames[1].bounds.y);
            EXPECT_GT(picture.groupFrames[1].bounds.x, picture.groupFrames[0].bounds.x);
        }
    }
}

TEST_F(MeterPanelTest, SideBySideInputTenPlaybackTwoWrapsInputOntoASecondRow) {
    model.select(10, G::input);
    model.select(2, G::playback);
    model.setVisible(false, G::output);
    const Size size{160, 130};
    const auto picture = compose(size);
    ASSERT_FALSE(picture.stacked);
    ASSERT_EQ(picture.layout.readouts, MeterReadouts::channelNumbers);
    ASSERT_EQ(picture.layout.sections.size(), 2u);
    const auto& input = picture.layout.sections[0];
    const auto& playback = picture.layout.sections[1];
    const double left = picture.layout.horizontalPadding;
    // Two rows share what the padding of 12 and the gap of 4 leave: 114 / 2 = 57, so the second
    // row starts at 6 + 57 + 4 = 67.
    const double rowHeight = (130 - 12 - 4) / 2.0;
    EXPECT_DOUBLE_EQ(picture.rowHeight, rowHeight);
    const double secondRow = 6 + rowHeight + 4;

    // Frames come row by row and not group by group. Input has a frame in each row; playback, with
    // only two channels, has none in the second.
    const std::vector<MeterGroupFrame> frames{{G::input, {left, 6, input.width, rowHeight}},
                                              {G::playback, {left + input.width, 6, playback.width, rowHeight}},
                                              {G::input, {left, secondRow, input.width, rowHeight}}};
    EXPECT_EQ(picture.groupFrames, frames);

    const auto inputStrips = stripsOf(picture, G::input);
    ASSERT_EQ(inputStrips.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Channels 9 and 10 fall back to columns 0 and 1, directly below channels 1 and 2.
        const int column = i % 8;
        EXPECT_EQ(inputStrips[i]->strip.number, i + 1);
        expectRectNear(inputStrips[i]->frame,
                       {left + input.partition + column * input.pitch, i < 8 ? 6 : secondRow, input.pitch, rowHeight});
    }
    const auto playbackStrips = stripsOf(picture, G::playback);
    ASSERT_EQ(playbackStrips.size(), 2u);
    EXPECT_DOUBLE_EQ(playbackStrips[1]->frame.x, left + input.width + playback.partition + playback.pitch);

    // Dividers: input on both rows, playback only where it has channels.
    const auto dividers = commandsOf<FillRect>(picture.chrome);
    ASSERT_EQ(dividers.size(), 3u);
    const Color inputColour = channel_group::dividerColor(G::input);
    EXPECT_EQ(dividers[0].color, inputColour);
    // A divider is 2 wide, centred in the partition, and leaves 2 points free above and below: it
    // starts at 8 and is 57 - 4 = 53 high.
    expectRectNear(dividers[0].rect, {left + (input.partition - 2) / 2, 8, 2, rowHeight - 4});
    EXPECT_EQ(dividers[1].color, channel_group::dividerColor(G::playback));
    expectRectNear(dividers[1].rect, {left + input.width + (playback.partition - 2) / 2, 8, 2, rowHeight - 4});
    EXPECT_EQ(dividers[2].color, inputColour);
    EXPECT_DOUBLE_EQ(dividers[2].rect.y, secondRow + 2);
    EXPECT_TRUE(picture.scales.empty());
}

TEST_F(MeterPanelTest, SingleChannelGroupIsCentredInItsSection) {
    model.select(1, G::input);
    model.select(8, G::playback);
    model.setVisible(false, G::output);
    model.setStackedHeightThreshold(0);
    const auto picture = compose({300, 300});
    ASSERT_TRUE(picture.stacked);
    const auto& input = picture.layout.sections[0];
    ASSERT_TRUE(input.centersSingleChannel);
    ASSERT_FALSE(picture.layout.sections[1].centersSingleChannel);

    // In the stacked form the content is indented by 7 for the divider bar, and then by the scale
    // when there is one.
    const double sectionLeft = picture.layout.horizontalPadding + 7 + picture.layout.scaleWidth;
    const auto lone = stripsOf(picture, G::input);
    ASSERT_EQ(lone.size(), 1u);
    // In a section only as wide as one strip, a centred strip and a leading one would lie in the
    // same place, and the next check would prove nothing.
    EXPECT_GT(input.width - input.partition, input.pitch);  // there is room to centre it in
    // The middle is taken of the space after the partition, not of the whole section.
    EXPECT_NEAR(lone[0]->frame.midX(), sectionLeft + input.partition + (input.width - input.partition) / 2, 1e-9);
    // Other groups start right after their partition.
    const auto many = stripsOf(picture, G::playback);
    EXPECT_NEAR(many[0]->frame.x, sectionLeft + picture.layout.sections[1].partition, 1e-9);
}

TEST_F(MeterPanelTest, FullReadoutsShowScalesAndTheDeviceNameOnlyWhenThereIsOne) {
    const Size size{240, 160};
    const auto unnamed = compose(size);
    ASSERT_EQ(unnamed.layout.readouts, MeterReadouts::full);
    EXPECT_FALSE(unnamed.deviceName);
    EXPECT_TRUE(commandsOf<DrawText>(unnamed.chrome).empty());
    EXPECT_DOUBLE_EQ(unnamed.rowHeight, 160 - 12);  // rows take the full height
    ASSERT_EQ(unnamed.scales.size(), 1u);
    EXPECT_EQ(unnamed.scales[0].frame, (Rect{unnamed.layout.horizontalPadding, 6, 27, 148}));
    EXPECT_EQ(unnamed.scales[0].scale.labelTrailingInset, 6);
    EXPECT_DOUBLE_EQ(unnamed.strips[0].frame.y, 6);
    // The scale's 27 points come before the first section, and the strip follows that section's
    // partition.
    EXPECT_DOUBLE_EQ(unnamed.strips[0].frame.x,
                     unnamed.layout.horizontalPadding + 27 + unnamed.layout.sections[0].partition);

    model.setDeviceName("Fireface UCX II (23590000)");
    const auto named = compose(size);
    ASSERT_TRUE(named.deviceName);
    const Rect line{named.layout.horizontalPadding, 6, named.layout.panelWidth, 15};
    EXPECT_EQ(named.deviceName->frame, line);
    EXPECT_EQ(named.deviceName->text, "Fireface UCX II (23590000)");
    const auto texts = commandsOf<DrawText>(named.chrome);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Fireface UCX II (23590000)");
    EXPECT_EQ(texts[0].font, TextFont::system(10, FontWeight::medium));
    EXPECT_EQ(texts[0].color, meter_palette::grey(0.78));
    EXPECT_EQ(texts[0].position, line.origin());
    EXPECT_EQ(texts[0].anchor, TextAnchor::topLeading);
    // A long name is first limited to the panel width, may shrink to 0.7 of its size, and is then
    // cut in the middle, so both its beginning and its end stay readable.
    EXPECT_EQ(texts[0].maxWidth, line.width);
    EXPECT_EQ(texts[0].minimumScaleFactor, 0.7);
    EXPECT_EQ(texts[0].truncation, TextTruncation::middle);
    // The name's line comes off the height of the rows: 148 becomes 133, and the strips start at 6
    // + 15 = 21.
    EXPECT_DOUBLE_EQ(named.rowHeight, 160 - 12 - 15);
    EXPECT_DOUBLE_EQ(named.strips[0].frame.y, 21);

    // Without full readouts the name is not shown.
    const auto compact = compose({117, 100});
    ASSERT_EQ(compact.layout.readouts, MeterReadouts::channelNumbers);
    EXPECT_FALSE(compact.deviceName);
    EXPECT_DOUBLE_EQ(compact.strips[0].frame.y, 6);
}

// The default three groups of two channels in a 267 × 230 panel without a
// device name: full readouts, one row, strips 34 wide after the scale.
TEST_F(MeterPanelTest, TheWorkedDefaultPanel) {
    const auto picture = compose({267, 230});
    ASSERT_EQ(picture.layout.readouts, MeterReadouts::full);
    ASSERT_FALSE(picture.deviceName);
    ASSERT_EQ(picture.strips.size(), 6u);
    // The usable width is 267 - 12 - 27 = 228, so each section gets its maximum of 76 with a
    // partition of 8. The first centre is 6 + 27 + 8 + 17 = 58, the next is 34 further on, and
    // each group starts 76 after the one before.
    const double centres[] = {58, 92, 134, 168, 210, 244};
    for (std::size_t i = 0; i < picture.strips.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& placed = picture.strips[i];
        // The track comes in the strip's own coordinates, so the frame's origin is added before
        // comparing with panel positions.
        Rect track = placed.strip.meter(placed.frame.size()).track;
        track.x += placed.frame.x;
        track.y += placed.frame.y;
        EXPECT_NEAR(track.y, 24, 1e-9);
        EXPECT_NEAR(track.maxY(), 195, 1e-9);
        EXPECT_NEAR(track.width, 7, 1e-9);
        EXPECT_NEAR(track.midX(), centres[i], 1e-9);
    }
}

TEST_F(MeterPanelTest, WithFullReadoutsEveryRowOfTwoSideBySideBanksHasItsScale) {
    model.select(10, G::input);
    const auto picture = compose({420, 240});
    ASSERT_FALSE(picture.stacked);
    ASSERT_EQ(picture.layout.readouts, MeterReadouts::full);
    // The two rows are (240 - 16) / 2 = 112 high, which puts the second scale at 6 + 112 + 4 =
    // 122.
    const double rowHeight = (240 - 12 - 4) / 2.0;
    ASSERT_EQ(picture.scales.size(), 2u);
    const double left = picture.layout.horizontalPadding;
    EXPECT_EQ(picture.scales[0].frame, (Rect{left, 6, 27, rowHeight}));
    EXPECT_EQ(picture.scales[1].frame, (Rect{left, 6 + rowHeight + 4, 27, rowHeight}));
    // The second row's strips start after its scale.
    const auto inputs = stripsOf(picture, G::input);
    ASSERT_EQ(inputs.size(), 10u);
    EXPECT_DOUBLE_EQ(inputs[8]->frame.x, left + 27 + picture.layout.sections[0].partition);
}

TEST_F(MeterPanelTest, StackedGroupsHaveHeadingsDividerBarsAndOneFrameEach) {
    model.setStackedHeightThreshold(0);
    model.setDeviceName("UFX III");
    const Size size{300, 400};
    const auto picture = compose(size);
    ASSERT_TRUE(picture.stacked);
    ASSERT_EQ(picture.layout.readouts, MeterReadouts::full);
    const double left = picture.layout.horizontalPadding;
    // Taken from the model, so that this test checks the placing of the blocks and not the formula
    // for the row height.
    const double rowHeight = model.stackedRowHeight(400, picture.layout.channelsPerRow, true);
    EXPECT_DOUBLE_EQ(picture.rowHeight, rowHeight);
    ASSERT_TRUE(picture.deviceName);

    const auto dividers = commandsOf<FillRect>(picture.chrome);
    ASSERT_EQ(dividers.size(), 3u);
    ASSERT_EQ(picture.headings.size(), 3u);
    ASSERT_EQ(picture.groupFrames.size(), 3u);
    ASSERT_EQ(picture.scales.size(), 3u);
    // The first block starts below the padding and the line with the device name.
    double top = 6 + 15;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const G group = channel_group::allCases[i];
        const auto& section = picture.layout.sections[i];
        // A block is a heading of 12, a gap of 2 and the row of strips. The divider bar spans all
        // of it, not just the strips.
        const double itemHeight = 12 + 2 + rowHeight;
        const double width = 27 + section.width;
        EXPECT_EQ(picture.headings[i].text, channel_group::rawValue(group));
        expectRectNear(picture.headings[i].frame, {left + 7, top, width, 12});
        expectRectNear(dividers[i].rect, {left, top, 2, itemHeight});
        EXPECT_EQ(dividers[i].color, channel_group::dividerColor(group));
        EXPECT_EQ(picture.groupFrames[i].group, group);
        // The reported frame includes the 7 points of the divider bar, so it starts at the panel's
        // padding and not at the heading.
        expectRectNear(picture.groupFrames[i].bounds, {left, top, 7 + width, itemHeight});
        expectRectNear(picture.scales[i].frame, {left + 7, top + 14, 27, rowHeight});
        const auto strips = stripsOf(picture, group);
        ASSERT_EQ(strips.size(), 2u);
        expectRectNear(strips[0]->frame, {left + 7 + 27 + section.partition, top + 14, section.pitch, rowHeight});
        // Blocks are 5 apart, and the running top carries this into the next group's expected
        // positions.
        top += itemHeight + 5;
    }
    const auto headingTexts = commandsOf<DrawText>(picture.chrome);
    ASSERT_EQ(headingTexts.size(), 4u);  // the device name, then three headings
    EXPECT_EQ(headingTexts[1].font, TextFont::system(8.5, FontWeight::medium));
    EXPECT_EQ(headingTexts[1].color, meter_palette::grey(0.74));
    EXPECT_EQ(headingTexts[1].anchor, TextAnchor::leading);
}

TEST_F(MeterPanelTest, StripsCarryTheirReadingsMotionAndTheLayoutsDetail) {
    readings[G::input][0] = MeterReading{-10, -5, 0.0, 3};
    readings[G::playback][1] = MeterReading{-20, std::nullopt, std::nullopt, 0};
    // An entry for the channel in the motion map is what marks its fader as moving.
    motion[G::input][0] = 12.5;
    const auto picture = compose({117, 100});
    const auto input = stripsOf(picture, G::input);
    const auto playback = stripsOf(picture, G::playback);
    ASSERT_EQ(input.size(), 2u);
    ASSERT_EQ(playback.size(), 2u);
    // The whole strip is compared, so a field that composing sets by mistake fails the test as
    // well as one it forgets.
    MeterStrip expected;
    expected.group = G::input;
    expected.number = 1;
    expected.level = -10;
    expected.peak = -5;
    expected.fader = 0.0;
    expected.isFaderMoving = true;
    expected.readouts = MeterReadouts::channelNumbers;
    expected.channelNumberFontSize = 10;
    // Key 0 in the readings belongs to channel number 1.
    EXPECT_EQ(input[0]->strip, expected);
    EXPECT_EQ(input[1]->strip.number, 2);
    EXPECT_FALSE(input[1]->strip.level);
    // Playback's first channel has the same key as the moving input channel and must not pick up
    // its motion.
    EXPECT_FALSE(playback[0]->strip.isFaderMoving);  // motion is per group
    EXPECT_EQ(playback[1]->strip.level, -20);
}

TEST_F(MeterPanelTest, ComposingFromTheFeedUsesItsReadingsAndMotion) {
    VirtualMainLoop loop;
    // The feed takes its time from a virtual loop, so the test does not depend on how fast it
    // runs.
    auto feed = MeterFeed::create(loop);
    ReadingsMap first;
    first[G::output][1] = MeterReading{-3, -3, -10.0, 0};
    feed->update(first);
    // A copy, so that the fader going from -10 to -9 is the only difference between the two
    // updates. It is this change that the feed turns into motion.
    ReadingsMap second = first;
    second[G::output][1].fader = -9.0;
    feed->update(second);
    const auto picture = MeterPanel::compose(model, *feed, {117, 100});
    const auto output = stripsOf(picture, G::output);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(output[1]->strip.isFaderMoving);
    // The picture shows the value of the latest update along with the motion.
    EXPECT_EQ(output[1]->strip.fader, -9.0);
    // The neighbouring channel had no fader change and stays at rest.
    EXPECT_FALSE(output[0]->strip.isFaderMoving);
}

// A placed strip keeps the meter it worked out only while its strip and
// frame size stay as they were.
TEST(PlacedMeterStripTest, ItsMeterFollowsTheStripAndTheFrame) {
    PlacedMeterStrip placed{Rect{10, 20, 15, 100}, MeterStrip{.level = -30.0, .peak = -20.0}};
    // Compares the kept meter with one worked out afresh. Each call also makes the strip keep a
    // result for the present values, so the next change is tested against a meter that has just
    // become out of date.
    const auto expectMeterOfItsOwn = [&placed](const char* after) {
        EXPECT_EQ(placed.meter(), placed.strip.meter(placed.frame.size())) << after;
    };
    expectMeterOfItsOwn("first");
    placed.strip.level = -6.0;
    expectMeterOfItsOwn("a new level");
    placed.strip.peak = std::nullopt;
    expectMeterOfItsOwn("the peak gone");
    // The strip's values stay the same here and only the size changes, which must be enough to
    // work the meter out again.
    placed.frame.height = 60;
    expectMeterOfItsOwn("a lower frame");
    placed.frame.x = 40;
    expectMeterOfItsOwn("a frame moved (the meter is in the strip's own coordinates)");
    // The copy has to give the same meter and compare equal, whether or not it took over a result
    // that was already worked out.
    const PlacedMeterStrip copy = placed;
    EXPECT_EQ(copy.meter(), placed.meter());
    EXPECT_EQ(copy, placed) << "what it worked out is no part of its value";
}

TEST_F(MeterPanelTest, OnlyStripsWhoseValuesChangedNeedRedrawing) {
    // The steps below build on one another: each changes a reading, composes again and compares
    // with one of the earlier pictures, which are all kept by name. Moving a step would change
    // what the later comparisons contain.
    readings[G::input][0] = MeterReading{-10, -5, 0.0, 3};
    const Size size{117, 100};
    const auto before = compose(size);
    const PanelRedraw same = redrawOf(before, compose(size));
    EXPECT_TRUE(same.regions.empty());
    EXPECT_FALSE(same.fixedLayerChanged);

    // One strip's level: the rows its new bar covers, across its track;
    // neither its number nor the rest of its meter area.
    readings[G::playback][1].level = -4;
    const auto after = compose(size);
    const auto changed = stripsOf(after, G::playback)[1];
    Rect meter = changed->strip.parts(changed->frame.size()).meterArea;
    meter.x += changed->frame.x;
    meter.y += changed->frame.y;
    ASSERT_GT(meter.y, changed->frame.y);
    const MeterStrip::Meter drawing = changed->strip.meter(changed->frame.size());
    ASSERT_TRUE(drawing.levelBar);
    // In the panel y grows downwards, so the bar reaches from its own top down to the end of the
    // track.
    const Rect bar{changed->frame.x + drawing.track.x, changed->frame.y + drawing.levelBar->y, drawing.track.width,
                   drawing.track.maxY() - drawing.levelBar->y};
    // Without this, redrawing the whole meter area could pass for redrawing only the bar.
    ASSERT_LT(bar.height, meter.height);
    const PanelRedraw level = redrawOf(before, after);
    EXPECT_EQ(level.regions, std::vector<Rect>{bar});
    EXPECT_EQ(level.parts, std::vector<Rect>{bar});
    EXPECT_FALSE(level.fixedLayerChanged) << "levels alone leave the fixed layer as it is";

    // A fader: the same meter area, but its marker lies in the fixed layer.
    readings[G::playback][1].fader = -12.0;
    const PanelRedraw fader = redrawOf(after, compose(size));
    EXPECT_EQ(fader.regions, std::vector<Rect>{meter});
    EXPECT_TRUE(fader.fixedLayerChanged);
    // Set to 0 and not removed, so compared with the first picture this strip now has a marker
    // where it had none.
    readings[G::playback][1].fader = 0.0;

    // Meter areas of one row, of two groups, far apart (both faders'
    // markers changed): one band from the first to the last.
    readings[G::input][0].fader = -20.0;
    const auto row = compose(size);
    const auto first = stripsOf(row, G::input)[0];
    // Both meter areas must lie in the same row for a single band of one height to cover them.
    ASSERT_EQ(first->frame.y, changed->frame.y);
    EXPECT_EQ(redrawOf(before, row).regions,
              (std::vector<Rect>{Rect{first->frame.x, meter.y, meter.maxX() - first->frame.x, meter.height}}));

    // Changes in strips apart, of different heights: one rectangle around
    // them all, not a piece per strip.
    readings[G::output][0].level = -33;
    const auto apart = compose(size);
    const Rect rowBand = redrawOf(before, row).regions.at(0);
    // Found by comparing with the picture just before, which singles out the output strip's own
    // change.
    const Rect output = redrawOf(row, apart).regions.at(0);
    ASSERT_NE(output.y, rowBand.y);
    // The expected region is the smallest rectangle around the row's band and the output strip's
    // piece. It also covers strips in between that did not change.
    const double left = std::min(rowBand.x, output.x), top = std::min(rowBand.y, output.y);
    const PanelRedraw both = redrawOf(before, apart);
    EXPECT_EQ(both.regions, (std::vector<Rect>{Rect{left, top, std::max(rowBand.maxX(), output.maxX()) - left,
                                                    std::max(rowBand.maxY(), output.maxY()) - top}}));
    // Their parts one by one, in the order of the strips.
    const auto outputStrip = stripsOf(apart, G::output)[0];
    Rect outputMeter = outputStrip->strip.parts(outputStrip->frame.size()).meterArea;
    outputMeter.x += outputStrip->frame.x;
    outputMeter.y += outputStrip->frame.y;
    Rect inputMeter = first->strip.parts(first->frame.size()).meterArea;
    inputMeter.x += first->frame.x;
    inputMeter.y += first->frame.y;
    // The single region is joined from three parts. They are asserted to be three before they are
    // indexed below.
    ASSERT_EQ(both.parts.size(), 3u);
    EXPECT_EQ(both.parts[0], inputMeter) << "its fader marker moved";
    EXPECT_EQ(both.parts[1], meter) << "its fader marker came";
    const auto encloses = [](const Rect& outer, const Rect& inner) {
        return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
               inner.maxY() <= outer.maxY();
    };
    // Only a level changed in the output strip, so its part may be smaller than the meter area but
    // must not reach outside it.
    EXPECT_TRUE(encloses(outputMeter, both.parts[2]));
    // A part outside the region would be a change that redrawing the region misses.
    for (const Rect& part : both.parts) EXPECT_TRUE(encloses(both.regions.at(0), part));

    // A strip whose number differs in the same place: the whole strip, and
    // the kept fixed layer (numbers, empty tracks) is stale.
    auto renumbered = after;
    renumbered.strips.front().strip.number += 1;
    const PanelRedraw number = redrawOf(after, renumbered);
    EXPECT_EQ(number.regions, std::vector<Rect>{renumbered.strips.front().frame});
    EXPECT_TRUE(number.fixedLayerChanged);

    // Strips of two sizes cannot be matched place by place, so the new panel is redrawn as a
    // whole.
    const PanelRedraw resized = redrawOf(before, compose({120, 100}));
    EXPECT_EQ(resized.regions, (std::vector<Rect>{Rect{0, 0, 120, 100}}));
    EXPECT_TRUE(resized.parts.empty()) << "the whole panel has no parts to hand over";
    EXPECT_TRUE(resized.fixedLayerChanged);
    model.setDeviceName("Babyface Pro");  // no name line at this size: the picture stays
    // The readings are the same as when the earlier picture was composed, so the name is the only
    // thing that could make a difference.
    EXPECT_TRUE(redrawOf(apart, compose(size)).regions.empty());
}

TEST_F(MeterPanelTest, DisplayListPaintsBackgroundChromeScalesThenStripsInsideTheRoundedClip) {
    readings[G::input][0] = MeterReading{-10, -5, 0.0, 3};
    const auto picture = compose({240, 160});
    const auto list = picture.displayList();
    // The checks below use the first two commands and the last, so a list that is too short ends
    // the test here.
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list.front(), DrawCommand(PushClip{{0, 0, 240, 160}, 5}));
    EXPECT_EQ(list[1], DrawCommand(FillRoundedRect{{0, 0, 240, 160}, 5, meter_palette::panelBackground}));
    EXPECT_EQ(list.back(), DrawCommand(PopClip{}));

    // The order matters because later commands paint over earlier ones: the background has to come
    // first, and the strips last before the clip ends.
    DisplayList expected{list[0], list[1]};
    expected.insert(expected.end(), picture.chrome.begin(), picture.chrome.end());
    for (const auto& scale : picture.scales) {
        // A scale draws as if its corner were at the origin, so its commands are moved to the
        // place of its frame. The strips below are handled in the same way.
        appendTranslated(expected, scale.scale.draw(scale.frame.size()), scale.frame.x, scale.frame.y);
    }
    for (const auto& strip : picture.strips) {
        appendTranslated(expected, strip.strip.draw(strip.frame.size()), strip.frame.x, strip.frame.y);
    }
    expected.push_back(PopClip{});
    EXPECT_EQ(list, expected);
}

}  // namespace
}  // namespace peakwell
