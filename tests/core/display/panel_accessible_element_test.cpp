/*
 * Composes a meter panel picture at a chosen size and checks the accessible elements derived from
 * it: their reading order, keys, roles, names and spoken values. The fixture holds the model,
 * readings and motion that MeterPanel::compose takes, and each test alters them before composing.
 * The size and the visible groups decide the layout, and so which names, headings and scales
 * appear beside the strips. Expected frames are taken from the same picture, so the tests fix no
 * coordinates of their own.
 */
#include "core/display/panel_accessible_element.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/display/meter_panel.hpp"
#include "display_test_helpers.hpp"

namespace peakwell {
namespace {

using G = ChannelGroup;
using Role = PanelAccessibleElement::Role;

const FixedAdvanceTextMetrics kMetrics{0.6};

class PanelAccessibleElementTest : public ::testing::Test {
protected:
    // The model is built from the store, so the store must stay declared before it: members are
    // initialised in declaration order.
    SettingsStore store;
    MeterModel model{store, kMetrics};
    ReadingsMap readings;
    // Stays empty in these tests, so the pictures are composed without fader motion.
    MeterFeed::MotionMap motion;

    std::vector<PanelAccessibleElement> elementsAt(Size size) {
        return PanelAccessibleElement::of(MeterPanel::compose(model, readings, motion, size));
    }

    // Keeps the order of the elements, so comparing the result checks the reading order as well as
    // which elements exist.
    static std::vector<std::string> keysOf(const std::vector<PanelAccessibleElement>& elements) {
        std::vector<std::string> keys;
        keys.reserve(elements.size());
        for (const auto& element : elements) keys.push_back(element.key);
        return keys;
    }
};

TEST_F(PanelAccessibleElementTest, SideBySideReadsTheNameThenTheScaleAndTheStripsLeftToRight) {
    model.setDeviceName("Fireface UCX II (23590000)");
    // Channel indices count from 0 while keys and names count from 1: index 0 is read as "Input
    // channel 1". The peak of -3 must not turn up in the spoken value.
    readings[G::input][0] = MeterReading{-6, -3, 0.0, 0};
    readings[G::playback][1] = MeterReading{-20.04, std::nullopt, std::nullopt, 0};
    const MeterPanelPicture picture = MeterPanel::compose(model, readings, motion, {240, 160});
    ASSERT_FALSE(picture.stacked);
    ASSERT_EQ(picture.layout.readouts, MeterReadouts::full);
    const auto elements = PanelAccessibleElement::of(picture);

    EXPECT_EQ(keysOf(elements),
              (std::vector<std::string>{"device name", "scale 0", "strip Input 1", "strip Input 2", "strip Playback 1",
                                        "strip Playback 2", "strip Output 1", "strip Output 2"}));
    // The comparison above does not end the test when it fails, so the size is asserted before
    // elements are indexed.
    ASSERT_EQ(elements.size(), 8u);
    EXPECT_EQ(elements[0], (PanelAccessibleElement{Role::staticText, "device name", picture.deviceName->frame,
                                                   "Fireface UCX II (23590000)", ""}));
    EXPECT_EQ(elements[1],
              (PanelAccessibleElement{Role::scale, "scale 0", picture.scales[0].frame, "Shared dBFS scale", ""}));
    EXPECT_EQ(elements[2], (PanelAccessibleElement{Role::strip, "strip Input 1", picture.strips[0].frame,
                                                   "Input channel 1", "-6.0 dBFS, fader +0.0 dB"}));
    // Input 2 has no reading at all, yet its strip stays in the list and says so for both values.
    EXPECT_EQ(elements[3].value, "Level unavailable, fader unavailable");
    EXPECT_EQ(elements[5].name, "Playback channel 2");
    // -20.04 is spoken with one decimal as -20.0; a present level and a missing fader are reported
    // separately.
    EXPECT_EQ(elements[5].value, "-20.0 dBFS, fader unavailable");
}

TEST_F(PanelAccessibleElementTest, StackedGroupsReadTheirHeadingBeforeTheirMeters) {
    // With this threshold the 300 by 400 panel stacks its groups, giving each its own heading and
    // scale in place of the shared one.
    model.setStackedHeightThreshold(0);
    const auto elements = elementsAt({300, 400});
    EXPECT_EQ(keysOf(elements),
              (std::vector<std::string>{"heading Input", "scale 0", "strip Input 1", "strip Input 2",
                                        "heading Playback", "scale 1", "strip Playback 1", "strip Playback 2",
                                        "heading Output", "scale 2", "strip Output 1", "strip Output 2"}));
    EXPECT_EQ(elements[4].role, Role::heading);
    EXPECT_EQ(elements[4].name, "Playback");
}

TEST_F(PanelAccessibleElementTest, CompactStripsLeaveTheFaderOutOnlyWithoutReadoutsAndNoScaleIsShown) {
    // The fader has a value here, so its absence from the narrow strip's text comes from the
    // layout and not from the reading. The level -12.26 rounds to -12.3.
    readings[G::input][0] = MeterReading{-12.26, std::nullopt, 1.5, 0};
    for (const auto& [width, readouts, value] :
         {std::tuple{117.0, MeterReadouts::channelNumbers, "-12.3 dBFS, fader +1.5 dB"},
          std::tuple{40.0, MeterReadouts::none, "-12.3 dBFS"}}) {
        SCOPED_TRACE(width);
        const MeterPanelPicture picture = MeterPanel::compose(model, readings, motion, {width, 100});
        ASSERT_EQ(picture.layout.readouts, readouts);
        const auto elements = PanelAccessibleElement::of(picture);
        // Calling front() on an empty vector is undefined, so an empty result has to stop the test
        // here.
        ASSERT_FALSE(elements.empty());
        EXPECT_EQ(elements.front().key, "strip Input 1");  // no scale, no name
        EXPECT_EQ(elements.front().value, value);
        EXPECT_EQ(elements.size(), picture.strips.size());
    }
}

TEST_F(PanelAccessibleElementTest, WrappedBanksReadRowByRow) {
    // Input now reaches channel 10 and playback keeps two, which is more than one row holds at
    // this width.
    model.select(10, G::input);
    model.select(2, G::playback);
    model.setVisible(false, G::output);
    const auto elements = elementsAt({160, 130});
    std::vector<std::string> keys = keysOf(elements);
    // The second row holds input 9 and 10 only; it comes after the whole first row.
    const auto nine = std::find(keys.begin(), keys.end(), "strip Input 9");
    const auto playbackTwo = std::find(keys.begin(), keys.end(), "strip Playback 2");
    // A missing key gives end(), which lies after every found position, so a lost "strip Input 9"
    // would otherwise pass the order check.
    ASSERT_NE(nine, keys.end());
    ASSERT_NE(playbackTwo, keys.end());
    // Reading bank by bank would put Input 9 before Playback 2; reading by row puts it after.
    EXPECT_LT(playbackTwo, nine);
    EXPECT_EQ(keys.back(), "strip Input 10");
}

TEST_F(PanelAccessibleElementTest, WithoutVisibleGroupsThePaintedPanelHasNoElements) {
    for (const G group : channel_group::allCases) model.setVisible(false, group);
    EXPECT_TRUE(elementsAt({200, 100}).empty());
}

}  // namespace
}  // namespace peakwell
