/*
 * Checks how a panel size and the model's visible groups and channel counts become widths,
 * pitches, partitions and a level of detail. Side by side, the groups divide the usable width
 * between them; stacked, each takes all of it and they share one pitch. The expected numbers are
 * worked out by hand from the same chain: usable width, base pitch, minimum and maximum widths,
 * then the share of growth between them. The size-driven cases also pin the edges where readouts
 * appear or vanish.
 */
#include "core/display/meter_deck_layout.hpp"

#include <gtest/gtest.h>

#include "core/meters/meter_model.hpp"

namespace peakwell {
namespace {

using G = ChannelGroup;

// The fixed-pitch system font's digit advance is 0.6 em: readout pitch 29,
// channel-number widths 4.7 (one digit) and 8.9 (two digits).
const FixedAdvanceTextMetrics kMetrics{0.6};

class MeterDeckLayoutTest : public ::testing::Test {
protected:
    MeterModel& model(const std::vector<std::string>& visible = {"Input", "Playback", "Output"}) {
        // The visible groups go into the store before the model is made, so that the new model
        // starts from them.
        store.setObject("visibleChannelGroups", visible);
        // Replaces the model of an earlier call, so a reference from that call must not be used
        // afterwards.
        model_ = std::make_unique<MeterModel>(store, kMetrics);
        return *model_;
    }

    // Declared before the model that is built on it, so it is destroyed after it.
    SettingsStore store;

private:
    std::unique_ptr<MeterModel> model_;
};

void expectSection(const MeterDeckLayout::Section& section, G group, double width, double partition, double pitch) {
    // Names the group in any failure, since the same checks run for several sections.
    SCOPED_TRACE(std::string(channel_group::rawValue(group)));
    EXPECT_EQ(section.group, group);
    EXPECT_NEAR(section.width, width, 1e-9);
    EXPECT_NEAR(section.partition, partition, 1e-9);
    EXPECT_NEAR(section.pitch, pitch, 1e-9);
}

// The usable width 117 - 12 = 105 splits into three sections of 35. Each keeps a partition of 5,
// which leaves 30 / 2 = 15 per channel.
TEST_F(MeterDeckLayoutTest, DefaultSelectionAtTheStandardCompactSize) {
    const MeterDeckLayout layout(model(), {117, 100}, false);
    EXPECT_EQ(layout.horizontalPadding, 6);
    EXPECT_EQ(layout.panelWidth, 105);
    EXPECT_EQ(layout.scaleWidth, 0);
    EXPECT_EQ(layout.channelsPerRow, 8);
    ASSERT_EQ(layout.sections.size(), 3u);
    expectSection(layout.sections[0], G::input, 35, 5, 15);
    expectSection(layout.sections[1], G::playback, 35, 5, 15);
    expectSection(layout.sections[2], G::output, 35, 5, 15);
    for (const auto& section : layout.sections) EXPECT_FALSE(section.centersSingleChannel);
    EXPECT_EQ(layout.readouts, MeterReadouts::channelNumbers);
    EXPECT_EQ(layout.channelNumberFontSize, 10);
}

// With no columns to divide by, the layout still has to give usable values: no sections or scale,
// the smallest number size 7, and a panel width of 300 - 12 = 288.
TEST_F(MeterDeckLayoutTest, NoVisibleGroup) {
    for (const bool stacked : {false, true}) {
        const MeterDeckLayout layout(model({}), {300, 300}, stacked);
        EXPECT_TRUE(layout.sections.empty());
        EXPECT_EQ(layout.readouts, MeterReadouts::none);
        EXPECT_EQ(layout.channelNumberFontSize, 7);
        EXPECT_EQ(layout.scaleWidth, 0);
        EXPECT_EQ(layout.horizontalPadding, 6);
        EXPECT_EQ(layout.panelWidth, 288);
    }
}

TEST_F(MeterDeckLayoutTest, CompactnessFollowsTheWidth) {
    auto& m = model();
    struct Case {
        double width;
        double padding;
        double fontSize;
    };
    // c = 0 at 117 and above, 1 at 98 and below, linear in between (span 19).
    const Case cases[] = {
        {400, 6, 10},
        {117, 6, 10},
        {107.5, 6 - 0.8999999999999999 * 0.5, 9.75},
        {98, 5.1, 9.5},
    };
    // At 107.5 the width lies halfway, c = 0.5, so the padding is 6 - 0.45 = 5.55 and the font
    // size 10 - 0.25 = 9.75. Widths past either end give the same padding and size as the end
    // itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const MeterDeckLayout layout(m, {c.width, 100}, false);
        EXPECT_NEAR(layout.horizontalPadding, c.padding, 1e-12);
        EXPECT_NEAR(layout.panelWidth, c.width - 2 * c.padding, 1e-12);
        EXPECT_EQ(layout.channelNumberFontSize, c.fontSize);
        EXPECT_EQ(layout.readouts, MeterReadouts::channelNumbers);
    }
}

TEST_F(MeterDeckLayoutTest, AtTheMinimumWidthTheBasePitchIsFullyCompact) {
    const MeterDeckLayout layout(model(), {98, 100}, false);
    // U = 98 − 10.2 = 87.8; base pitch 12.1125; minimum 29.225 and maximum 76 per group.
    const double usable = 98 - 2 * 5.1;
    const double minimum = 5 + 2 * 12.1125;
    // The share of the way from minimum to maximum width that the spare room allows: 87.8 - 87.675
    // = 0.125 out of 140.325, or about 0.0009. The same share widens the partition from 5 towards
    // 8.
    const double grow = (usable - 3 * minimum) / (3 * 76 - 3 * minimum);
    const double width = minimum + (76 - minimum) * grow;
    const double partition = 5 + 3 * grow;  // below (2 × 2.8875 + width) × 0.15
    ASSERT_EQ(layout.sections.size(), 3u);
    for (const auto& section : layout.sections) {
        expectSection(section, section.group, width, partition, (width - partition) / 2);
    }
    // The sections together fill the usable width exactly, with no gap or overflow left by the
    // growth.
    EXPECT_NEAR(3 * width, usable, 1e-9);
}

TEST_F(MeterDeckLayoutTest, NarrowerThanTheMinimumWidthThePitchFollowsTheUsableWidth) {
    auto& m = model();
    // W 80: U = 69.8, base pitch (69.8 − 15) / 6 = 9.1333…; the minimum widths just fit.
    const MeterDeckLayout narrow(m, {80, 100}, false);
    EXPECT_NEAR(narrow.horizontalPadding, 5.1, 1e-12);
    ASSERT_EQ(narrow.sections.size(), 3u);
    const double pitch = (69.8 - 15) / 6;
    // The growth is zero here, so the partition stays at 5 and each section has its minimum width
    // of about 23.27.
    expectSection(narrow.sections[0], G::input, 5 + 2 * pitch, 5, pitch);
    EXPECT_EQ(narrow.readouts, MeterReadouts::none);
    EXPECT_EQ(narrow.channelNumberFontSize, 7);

    // W 40: U = 29.8; base pitch 5 gives minimum widths of 15, which shrink by 29.8 / 45.
    const MeterDeckLayout shrunk(m, {40, 100}, false);
    const double width = 15 * 29.8 / 45;
    // Once the widths shrink, the partition is limited to 0.15 of the section width plus 10 for
    // each channel: 0.15 × 29.93 is about 4.49. Keeping the full 5 would take even more from the
    // strips.
    const double partition = (10 * 2 + width) * 0.15;
    for (const auto& section : shrunk.sections) {
        expectSection(section, section.group, width, partition, (width - partition) / 2);
    }
    // The base pitch has a floor of 5, but the shrunk result may go below it; here it is about
    // 2.72.
    EXPECT_LT(shrunk.sections[0].pitch, 5);

    // Nothing left: strips stay 1 point wide.
    const MeterDeckLayout squeezed(m, {8, 100}, false);
    // Twice the padding is 10.2, more than the 8 points there are, so the width is held at 0
    // instead of going negative.
    EXPECT_EQ(squeezed.panelWidth, 0);
    for (const auto& section : squeezed.sections) {
        EXPECT_EQ(section.width, 0);
        EXPECT_EQ(section.pitch, 1);
    }
}

TEST_F(MeterDeckLayoutTest, ASingleChannelGroupIsCentred) {
    auto& m = model();
    m.select(1, G::playback);
    // Centring depends on the group's channel count, not on the arrangement, so both forms are
    // expected to agree.
    for (const bool stacked : {false, true}) {
        const MeterDeckLayout layout(m, {200, 300}, stacked);
        ASSERT_EQ(layout.sections.size(), 3u);
        EXPECT_FALSE(layout.sections[0].centersSingleChannel);
        EXPECT_TRUE(layout.sections[1].centersSingleChannel);
        EXPECT_FALSE(layout.sections[2].centersSingleChannel);
    }
}

TEST_F(MeterDeckLayoutTest, StackedChannelsPerRowFollowWholeBanksOfReadoutPitch) {
    auto& m = model();
    for (const auto group : channel_group::allCases) m.select(24, group);
    struct Case {
        double pitches;  // X / minimumDetailsPitch
        int expected;
    };
    // Whole banks of 8 are counted: 15.9 pitches hold one bank, 16 hold two. The result stays
    // between 8 and 24, so 0 pitches still give one bank and 40, room for five, give three.
    const Case cases[] = {{0, 8}, {7.9, 8}, {15.9, 8}, {16, 16}, {19.9, 16}, {23.9, 16}, {24, 24}, {40, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitches);
        // X = W − 12 − 7 − 27 − 8 in the stacked form (c = 0).
        const double width = c.pitches * 29 + 54;
        const MeterDeckLayout layout(m, {width, 600}, true);
        EXPECT_EQ(layout.channelsPerRow, c.expected);
        EXPECT_EQ(layout.horizontalPadding, 6);
    }
}

TEST_F(MeterDeckLayoutTest, StackedSectionsShareWidthPitchAndPartition) {
    // Twelve inputs wrap at 8 per row, so the widest row has 8 columns. The 3 outputs are laid out
    // with the same pitch, which keeps the columns of both groups in line.
    auto& m = model({"Input", "Output"});
    m.select(12, G::input);
    m.select(3, G::output);
    // W 300: A = 281, X = 246, 8.5 pitches → 8 per row; H 600 gives full readouts.
    const MeterDeckLayout layout(m, {300, 600}, true);
    EXPECT_EQ(layout.channelsPerRow, 8);
    EXPECT_EQ(layout.readouts, MeterReadouts::full);
    EXPECT_EQ(layout.scaleWidth, 27);
    EXPECT_EQ(layout.channelNumberFontSize, 10);
    const double usable = 300 - 12 - 7 - 27;
    // Base pitch 29 for the widest group's 8 columns: minimum 5 + 8 × 29 = 237, maximum 8 × 34 + 8 = 280.
    const double grow = (usable - 237) / (280 - 237);
    const double partition = 5 + 3 * grow;
    ASSERT_EQ(layout.sections.size(), 2u);
    expectSection(layout.sections[0], G::input, usable, partition, (usable - partition) / 8);
    expectSection(layout.sections[1], G::output, usable, partition, (usable - partition) / 8);
}

TEST_F(MeterDeckLayoutTest, PitchIsCappedOnlyWhenStackedOrDetailed) {
    auto& m = model();
    // The three layouts differ only in form and height, so the cap on the pitch can be traced to
    // those. At 2000 wide each has far more room than its strips need.
    const MeterDeckLayout stacked(m, {2000, 400}, true);
    const MeterDeckLayout sideBySide(m, {2000, 100}, false);
    const MeterDeckLayout detailed(m, {2000, 200}, false);
    EXPECT_EQ(stacked.channelsPerRow, 24);
    EXPECT_EQ(detailed.readouts, MeterReadouts::full);
    EXPECT_EQ(sideBySide.readouts, MeterReadouts::channelNumbers);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stacked.sections[i].pitch, 34);
        EXPECT_EQ(detailed.sections[i].pitch, 34);
        // Side by side without details the leftover width is shared by channel count.
        EXPECT_NEAR(sideBySide.sections[i].width, 76 + (2000 - 12 - 228) / 3.0, 1e-9);
        EXPECT_GT(sideBySide.sections[i].pitch, 34);
    }
}

TEST_F(MeterDeckLayoutTest, WidthBeyondTheMaximumsIsSharedByChannelCount) {
    auto& m = model();
    m.select(1, G::input);
    m.select(3, G::playback);
    m.select(2, G::output);
    const MeterDeckLayout layout(m, {400, 100}, false);
    ASSERT_EQ(layout.readouts, MeterReadouts::channelNumbers);
    // Maximum widths 42, 110 and 76 leave 388 − 228 = 160 over, a sixth per channel.
    ASSERT_EQ(layout.sections.size(), 3u);
    // Each maximum is 34 per channel plus a partition of 8. With the shares added, the widths are
    // about 68.67, 190 and 129.33, which again make up 388.
    EXPECT_NEAR(layout.sections[0].width, 42 + 160 * 1 / 6.0, 1e-9);
    EXPECT_NEAR(layout.sections[1].width, 110 + 160 * 3 / 6.0, 1e-9);
    EXPECT_NEAR(layout.sections[2].width, 76 + 160 * 2 / 6.0, 1e-9);
}

TEST_F(MeterDeckLayoutTest, FullReadoutsSideBySideNeedTheControlsWidthAndDetailHeight) {
    auto& m = model();
    // The next cases sit right at this width and just below it, so a change to it has to show up
    // here first.
    ASSERT_EQ(m.minimumControlsWidth(), 228);
    struct Case {
        double width;
        double height;
        MeterReadouts expected;
    };
    const Case cases[] = {
        {228, 144, MeterReadouts::full},
        {227.9, 144, MeterReadouts::channelNumbers},
        {228, 143.9, MeterReadouts::channelNumbers},
    };
    // Both limits are inclusive: 228 × 144 still gets full readouts, and a tenth of a point less
    // in either direction loses them.
    for (const auto& c : cases) {
        const MeterDeckLayout layout(m, {c.width, c.height}, false);
        EXPECT_EQ(layout.readouts, c.expected) << c.width << " × " << c.height;
    }
    const MeterDeckLayout full(m, {228, 144}, false);
    EXPECT_EQ(full.scaleWidth, 27);
    // 228 - 12 - 27 = 189 leaves 63 per group, exactly a partition of 5 and two strips at the
    // readout pitch of 29.
    for (const auto& section : full.sections) expectSection(section, section.group, 63, 5, 29);
}

TEST_F(MeterDeckLayoutTest, StackedFullReadoutsNeedRowsOf77) {
    auto& m = model();
    // Three groups, one row each at 8 per row: (H − 12 − 10 − 42) / 3 ≥ 77 → H ≥ 295.
    EXPECT_EQ(MeterDeckLayout(m, {200, 295}, true).readouts, MeterReadouts::full);
    EXPECT_EQ(MeterDeckLayout(m, {200, 294.9}, true).readouts, MeterReadouts::channelNumbers);
    // Narrower than the stacked detail width (2 × 29 + 5 + 46 = 109): numbers only.
    EXPECT_EQ(MeterDeckLayout(m, {108, 300}, true).readouts, MeterReadouts::channelNumbers);
}

TEST_F(MeterDeckLayoutTest, ChannelNumbersWhenEveryStripFitsItsNumber) {
    struct Case {
        const char* name;
        int inputs;
        double width;
        double height;
        MeterReadouts expected;
    };
    // Input alone: minimum width 113 for 8+ channels, meter-only minimum height 74 (two banks).
    // Below 113 wide there is no room for numbers by the size rules, so numbers appear
    // only when the panel is at least 148 high and every strip fits its number.
    const Case cases[] = {
        {"two digits fit 10.6", 10, 100, 200, MeterReadouts::channelNumbers},
        {"two digits miss 5.6", 10, 60, 200, MeterReadouts::none},
        {"one digit fits 5.6", 9, 60, 200, MeterReadouts::channelNumbers},
        {"too low", 9, 60, 147.9, MeterReadouts::none},
        {"tall enough", 9, 60, 148, MeterReadouts::channelNumbers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case keeps the channel count of one case from reaching the next.
        auto& m = model({"Input"});
        m.select(c.inputs, G::input);
        // Makes sure the model's own size rule refuses the numbers, so that what appears below
        // comes from the fit of the strips alone.
        ASSERT_FALSE(m.showsChannelNumbers({c.width, c.height}, std::nullopt));
        const MeterDeckLayout layout(m, {c.width, c.height}, false);
        EXPECT_EQ(layout.readouts, c.expected);
        EXPECT_EQ(layout.channelNumberFontSize, 7);
        // The padding is fully compact at these widths, 2 × 5.1 = 10.2. A width of 100 gives a
        // pitch of 10.6 and a width of 60 gives 5.6, as the case names say.
        EXPECT_NEAR(layout.sections[0].pitch, (c.width - 10.2 - 5) / 8, 1e-9);
    }
}

}  // namespace
}  // namespace peakwell
