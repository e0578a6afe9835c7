/*
 * Checks how the meter model reads channel counts, visible groups, opacity and pin state from
 * stored settings, and how it derives its sizes from them. Tests either write raw values to a
 * settings store before making a model, or change a model and read the store back; a second model
 * on the same store shows what would survive a restart. Text widths come from metrics with a fixed
 * advance, so expected sizes can be worked out by hand. Counts give columns and banks, these give
 * widths and heights, and the size then decides whether channel numbers are shown.
 */
#include "core/meters/meter_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace peakwell {
namespace {

using G = ChannelGroup;

// The fixed-pitch system font's digit advance is 0.6 em: "−99.9" at size 9
// measures 27, so the narrowest readout pitch is 29; "8" and "24" at size 7
// measure 4.2 and 8.4, giving number widths 4.7 and 8.9.
const FixedAdvanceTextMetrics kMetrics{0.6};

// GoogleTest builds a new fixture for each test, so a test starts with an empty store. The store
// is a member and therefore outlives the models made in the test body.
class MeterModelTest : public ::testing::Test {
protected:
    // The model works on the fixture's store itself, so its writes can be read back through
    // `store`. Calling this again after a change loads what was persisted.
    std::unique_ptr<MeterModel> makeModel() { return std::make_unique<MeterModel>(store, kMetrics); }

    SettingsStore store;
};

// A bare braced list can't be passed to EXPECT_EQ, so expected groups are wrapped in a vector
// here.
std::vector<G> groups(std::initializer_list<G> list) { return list; }

TEST_F(MeterModelTest, EmptySettingsGiveTheDefaultChoices) {
    const auto model = makeModel();
    for (const auto group : channel_group::allCases) EXPECT_EQ(model->count(group), 2);
    EXPECT_EQ(model->visibleGroups().get(), groups({G::input, G::playback, G::output}));
    EXPECT_FALSE(model->pinned().get());
    EXPECT_EQ(model->viewerOpacity(), 1.0);
    EXPECT_EQ(model->deviceName().get(), std::nullopt);
    // With an infinite threshold no finite height can reach it until a real value is set.
    EXPECT_EQ(model->stackedHeightThreshold().get(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(model->controlFrames().empty());
    EXPECT_TRUE(model->meterGroupFrames().empty());
}

TEST_F(MeterModelTest, EmptySettingsGiveTheDefaultSizeRules) {
    auto model = makeModel();
    // Six columns of 15, 5 for each of the three groups and 12 more: 90 + 15 + 12 = 117.
    EXPECT_EQ(model->standardCompactWidth(), 117);
    // Each of the six columns gives up 2.8875 and another 1.8 comes off the total: 117 - 17.325 -
    // 1.8 = 97.875, rounded up to 98.
    EXPECT_EQ(model->minimumWidth(), 98);
    EXPECT_EQ(model->meterOnlyWidth(), 56);
    EXPECT_EQ(model->maximumWidth(), 240);
    EXPECT_EQ(model->maximumControlsWidth(), 267);
    EXPECT_EQ(model->maximumStackedWidth(), 122);
    EXPECT_EQ(model->bankCount(), 1);
    EXPECT_EQ(model->minimumHeight(), 72);
    EXPECT_EQ(model->meterOnlyMinimumHeight(), 57);
    EXPECT_EQ(model->controlsThreshold(), 144);
    EXPECT_EQ(model->minimumHorizontalDetailHeight(), 144);
    model->setDeviceName("Fireface UFX II (23456789)");
    // The device name leaves this unchanged. By the sum used in the ten-input test below, one bank
    // would need 77 + 12 = 89, or 104 with the name, and both stay under the 144 expected here.
    EXPECT_EQ(model->minimumHorizontalDetailHeight(), 144);

    // With the measured readout pitch of 29.
    EXPECT_EQ(model->minimumDetailsPitch(), 29);
    // Three groups of two channels at pitch 29, each group with 5 extra: 3 × 63 + 12 + 27 = 228.
    EXPECT_EQ(model->minimumControlsWidth(), 3 * (2 * 29 + 5) + 12 + 27);
    // Stacked groups share the width, so only one group's 63 counts: 63 + 12 + 7 + 27 = 109.
    EXPECT_EQ(model->minimumStackedWidth(), 2 * 29 + 5 + 12 + 7 + 27);
    EXPECT_EQ(model->totalBankGap(), 0);
    // Side by side the groups fit in one bank, but stacked each group has a row of its own, hence
    // three.
    EXPECT_EQ(model->stackedBankCount(), 3);
}

// At 0.602 em the readout measures 5 × 0.602 × 9 = 27.09, which rounds up to 28 and gives 30 with
// the 2 points added. Rounding after the addition would give the same result, but rounding down
// would give 29.
TEST(MeterTextWidths, MeasuredOnceFromTheFixedPitchFont) {
    EXPECT_EQ(MeterTextWidths::measure(kMetrics), (MeterTextWidths{29, 4.7, 8.9}));
    // A readout wider than a whole point rounds up before the 2 points are added.
    EXPECT_EQ(MeterTextWidths::measure(FixedAdvanceTextMetrics{0.602}).minimumDetailsPitch, 30);
}

// Integers are pulled into the range 1 to 24. Values of another type count as absent and give the
// default of 2, even the whole number 3.0 and the text "5".
TEST_F(MeterModelTest, StoredChannelCountsAreClampedOrIgnored) {
    struct Case {
        SettingsValue stored;
        int expected;
    };
    const Case cases[] = {
        {std::int64_t{0}, 1},
        {std::int64_t{40}, 24},
        {std::int64_t{-3}, 1},
        {std::int64_t{7}, 7},
        {std::int64_t{24}, 24},
        {std::string("5"), 2},
        {3.0, 2},
        {true, 2},
    };
    for (const auto& c : cases) {
        SettingsStore caseStore;
        // The visit picks the setter that matches the stored type, because the type is what the
        // model is tested on. The last branch takes whatever alternatives remain, such as text.
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::int64_t>)
                    caseStore.setInteger("channels.Output", value);
                else if constexpr (std::is_same_v<T, double>)
                    caseStore.setDouble("channels.Output", value);
                else if constexpr (std::is_same_v<T, bool>)
                    caseStore.setBool("channels.Output", value);
                else
                    caseStore.setObject("channels.Output", value);
            },
            c.stored);
        MeterModel model(caseStore, kMetrics);
        // The variant index is printed on failure, as it tells which type of value was stored.
        EXPECT_EQ(model.count(G::output), c.expected) << c.stored.index();
        // Only the output key was written, so a model that mixed up the keys would show the stored
        // count here.
        EXPECT_EQ(model.count(G::input), 2);
    }
}

TEST_F(MeterModelTest, EachGroupsCountIsStoredUnderChannelsDotItsName) {
    auto model = makeModel();
    // The count is raised before each use, so the groups get 4, 5 and 6. With distinct values, two
    // groups sharing or swapping a key would be noticed.
    int count = 3;
    for (const G group : channel_group::allCases) {
        model->select(++count, group);
        EXPECT_EQ(store.objectForKey("channels." + std::string(channel_group::rawValue(group))),
                  SettingsValue(std::int64_t{count}));
    }
}

// Unlike a stored count, a selected count outside 1 to 24 isn't clamped but refused: 0 and 25 are
// the nearest values outside the range. A refusal neither notifies nor writes.
TEST_F(MeterModelTest, SelectStoresValidCountsAndRefusesOthers) {
    auto model = makeModel();
    int notified = 0;
    auto token = model->objectWillChange().subscribe([&] { ++notified; });

    model->select(0, G::input);
    model->select(25, G::input);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(model->count(G::input), 2);
    // The key must still be absent. Finding the count at 2 isn't enough, since a model that had
    // wrongly stored the default would show that too.
    EXPECT_FALSE(store.objectForKey("channels.Input"));

    model->select(12, G::input);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(model->count(G::input), 12);
    EXPECT_EQ(store.objectForKey("channels.Input"), SettingsValue(std::int64_t{12}));

    model->select(12, G::input);  // the same count still notifies
    EXPECT_EQ(notified, 2);

    // A new model on the same store reads the count back, so the selection was persisted and not
    // just held in memory.
    EXPECT_EQ(MeterModel(store, kMetrics).count(G::input), 12);
}

// Duplicates and unknown names are dropped, and the order comes from the canonical list rather
// than from the stored one: Output, Input, Input, Mains gives input, output.
TEST_F(MeterModelTest, StoredVisibleGroupsAreFilteredToCanonicalOrder) {
    store.setObject("visibleChannelGroups", std::vector<std::string>{"Output", "Input", "Input", "Mains"});
    EXPECT_EQ(makeModel()->visibleGroups().get(), groups({G::input, G::output}));

    // A stored empty list is a valid choice to hide everything. It must not be taken for an absent
    // key, which shows all three groups.
    store.setObject("visibleChannelGroups", std::vector<std::string>{});
    EXPECT_TRUE(makeModel()->visibleGroups()->empty());

    store.setObject("visibleChannelGroups", std::string("Input"));  // not a list: absent
    EXPECT_EQ(makeModel()->visibleGroups()->size(), 3u);
}

TEST_F(MeterModelTest, SetVisibleStoresTheNewListAndAllowsHidingEverything) {
    auto model = makeModel();
    int notified = 0;
    auto token = model->objectWillChange().subscribe([&] { ++notified; });

    model->setVisible(true, G::playback);  // already visible
    EXPECT_EQ(notified, 0);
    // Showing a group that is already visible leaves the key absent, so the default isn't frozen
    // into the settings.
    EXPECT_FALSE(store.objectForKey("visibleChannelGroups"));

    model->setVisible(false, G::playback);
    EXPECT_EQ(model->visibleGroups().get(), groups({G::input, G::output}));
    EXPECT_EQ(store.stringArrayForKey("visibleChannelGroups"), (std::vector<std::string>{"Input", "Output"}));

    model->setVisible(false, G::input);
    model->setVisible(false, G::output);
    EXPECT_TRUE(model->visibleGroups()->empty());
    EXPECT_EQ(store.stringArrayForKey("visibleChannelGroups"), std::vector<std::string>{});
    EXPECT_TRUE(makeModel()->visibleGroups()->empty());

    // Output is shown before input, yet input comes first in the result, because a group returns
    // to its canonical place and isn't appended.
    model->setVisible(true, G::output);
    model->setVisible(true, G::input);
    EXPECT_EQ(model->visibleGroups().get(), groups({G::input, G::output}));
    // Three hides and two shows changed something; the very first call did not.
    EXPECT_EQ(notified, 5);
}

// Finite numbers are clamped to 0.3 to 1.0, while anything unusable gives 1.0. The low cases tell
// the two apart: integer 0 is read as a number and gives 0.3, but false and minus infinity give
// 1.0.
TEST_F(MeterModelTest, StoredOpacityIsClampedOrReplaced) {
    struct Case {
        const char* name;
        // Each case writes through a setter of its own, since a value's stored type decides
        // whether it is used.
        std::function<void(SettingsStore&)> store;
        double expected;
    };
    const Case cases[] = {
        {"absent", [](SettingsStore&) {}, 1.0},
        {"0.1", [](SettingsStore& s) { s.setDouble("viewerOpacity", 0.1); }, 0.3},
        {"0.75", [](SettingsStore& s) { s.setDouble("viewerOpacity", 0.75); }, 0.75},
        {"integer 5", [](SettingsStore& s) { s.setInteger("viewerOpacity", 5); }, 1.0},
        {"integer 0", [](SettingsStore& s) { s.setInteger("viewerOpacity", 0); }, 0.3},
        {"boolean", [](SettingsStore& s) { s.setBool("viewerOpacity", true); }, 1.0},
        {"false", [](SettingsStore& s) { s.setBool("viewerOpacity", false); }, 1.0},
        {"text", [](SettingsStore& s) { s.setObject("viewerOpacity", std::string("0.5")); }, 1.0},
        {"infinite", [](SettingsStore& s) { s.setDouble("viewerOpacity", -INFINITY); }, 1.0},
        {"NaN", [](SettingsStore& s) { s.setDouble("viewerOpacity", NAN); }, 1.0},
    };
    for (const auto& c : cases) {
        SettingsStore caseStore;
        c.store(caseStore);
        EXPECT_EQ(MeterModel(caseStore, kMetrics).viewerOpacity(), c.expected) << c.name;
    }
}

TEST_F(MeterModelTest, SettingOpacityClampsAndStoresOnlyChanges) {
    auto model = makeModel();
    std::vector<double> published;
    // The stream delivers the current value on subscribing; dropping it leaves only the changes to
    // be recorded.
    auto token = model->appliedViewerOpacity().stream().dropFirst().sink([&](double v) { published.push_back(v); });

    model->setViewerOpacity(5);  // clamps to the 1.0 already applied
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(store.objectForKey("viewerOpacity"));

    model->setViewerOpacity(0.1);
    EXPECT_EQ(model->viewerOpacity(), 0.3);
    EXPECT_EQ(store.objectForKey("viewerOpacity"), SettingsValue(0.3));

    // NaN can't be clamped, so it falls back to 1.0. The applied value was 0.3, which makes this a
    // change that is published.
    model->setViewerOpacity(NAN);
    EXPECT_EQ(model->viewerOpacity(), 1.0);
    model->setViewerOpacity(0.55);
    EXPECT_EQ(published, (std::vector<double>{0.3, 1.0, 0.55}));
    EXPECT_EQ(makeModel()->viewerOpacity(), 0.55);
}

// Assigning false to an unpinned model still notifies and writes the key, unlike opacity, where an
// unchanged value does neither.
TEST_F(MeterModelTest, PinnedIsStoredOnEveryAssignment) {
    auto model = makeModel();
    int notified = 0;
    auto token = model->objectWillChange().subscribe([&] { ++notified; });
    model->setPinned(false);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(store.objectForKey("pinned"), SettingsValue(false));
    model->setPinned(true);
    EXPECT_TRUE(model->pinned().get());
    EXPECT_TRUE(makeModel()->pinned().get());
}

// With no group to show, every width is 132 and every minimum height 72, and the device name adds
// nothing. Side by side there is still one bank, but stacked there are none. Channel numbers stay
// off even at 1000 × 1000.
TEST_F(MeterModelTest, NoVisibleGroupValues) {
    store.setObject("visibleChannelGroups", std::vector<std::string>{});
    auto model = makeModel();
    model->setDeviceName("UFX");
    EXPECT_EQ(model->columnCount(), 0);
    EXPECT_EQ(model->standardCompactWidth(), 132);
    EXPECT_EQ(model->minimumWidth(), 132);
    EXPECT_EQ(model->meterOnlyWidth(), 132);
    EXPECT_EQ(model->maximumWidth(), 132);
    EXPECT_EQ(model->maximumControlsWidth(), 132);
    EXPECT_EQ(model->minimumStackedWidth(), 132);
    EXPECT_EQ(model->maximumStackedWidth(), 132);
    EXPECT_EQ(model->bankCount(), 1);
    EXPECT_EQ(model->stackedBankCount(), 0);
    EXPECT_EQ(model->minimumHeight(), 72);
    EXPECT_EQ(model->meterOnlyMinimumHeight(), 72);
    EXPECT_EQ(model->minimumHorizontalDetailHeight(), 72);
    EXPECT_FALSE(model->showsChannelNumbers({1000, 1000}, std::nullopt));
    EXPECT_FALSE(model->showsChannelNumbers({1000, 1000}, 8));
}

// A group shows at most 8 channels per bank unless told otherwise, so ten inputs take 8 columns in
// 2 banks. Playback adds 3 columns in a single bank, for 11 columns in all.
TEST_F(MeterModelTest, TenInputsAndThreePlaybackChannels) {
    store.setObject("visibleChannelGroups", std::vector<std::string>{"Input", "Playback"});
    auto model = makeModel();
    model->select(10, G::input);
    model->select(3, G::playback);

    EXPECT_EQ(model->columns(G::input), 8);
    EXPECT_EQ(model->columnCount(), 11);
    EXPECT_EQ(model->bankCount(), 2);
    // One gap of 4 lies between the two banks.
    EXPECT_EQ(model->totalBankGap(), 4);
    EXPECT_EQ(model->minimumHeight(), 104);
    EXPECT_EQ(model->meterOnlyMinimumHeight(), 74);
    EXPECT_EQ(model->controlsThreshold(), 114);
    EXPECT_EQ(model->minimumHorizontalDetailHeight(), 2 * 77 + 4 + 12);
    model->setDeviceName("UFX III");
    EXPECT_EQ(model->minimumHorizontalDetailHeight(), 2 * 77 + 15 + 4 + 12);
    model->setDeviceName(std::nullopt);
    // Stacked, the banks of the groups add up: 2 for input and 1 for playback. Side by side the
    // larger number, 2, counts.
    EXPECT_EQ(model->stackedBankCount(), 3);
    // Ranges are zero-based and exclude their end, which is cut to the group's count: bank 1 would
    // run from 8 to 16 but ends at 10.
    EXPECT_EQ(model->channels(G::input, 0), (ChannelRange{0, 8}));
    EXPECT_EQ(model->channels(G::input, 1), (ChannelRange{8, 10}));
    // Playback has no second bank, so its range starts at the count and is empty rather than
    // reversed.
    EXPECT_EQ(model->channels(G::playback, 1), (ChannelRange{3, 3}));
    EXPECT_TRUE(model->channels(G::playback, 1).empty());
    EXPECT_EQ(model->channels(G::input, 0, 16), (ChannelRange{0, 10}));
    EXPECT_EQ(model->channels(G::input, 2, 4), (ChannelRange{8, 10}));
    EXPECT_EQ(model->channels(G::input, 1, 0), (ChannelRange{1, 2}));  // channels per row clamped to 1
    EXPECT_EQ(model->bankCount(G::input, std::nullopt), 2);
    EXPECT_EQ(model->bankCount(G::input, 24), 1);
    EXPECT_EQ(model->bankCount(G::input, 99), 1);
    // Ten channels in rows of 3 need a fourth row for the last one.
    EXPECT_EQ(model->bankCount(G::input, 3), 4);
    // Eight columns of 15 plus the 5 passed in; the count of ten doesn't enter, since the columns
    // are capped.
    EXPECT_EQ(model->groupWidth(G::input, 15, 5), 125);
    EXPECT_EQ(model->standardCompactWidth(), 8 * 15 + 5 + 3 * 15 + 5 + 12);
    // 187 is the compact width from the line above. Taking off 31.7625 and 1.8 leaves 153.4375,
    // which rounds up to 154.
    EXPECT_EQ(model->minimumWidth(), std::ceil(187 - 11 * 2.8875 - 1.7999999999999998));
}

// The row height is what remains of the height after padding, gaps, headings and name, divided by
// the number of rows. At height 300 that is 279 / 3 = 93 for plain rows of 8.
TEST_F(MeterModelTest, StackedRowHeightAndChannelNumbers) {
    store.setObject("visibleChannelGroups", std::vector<std::string>{"Input", "Playback"});
    auto model = makeModel();
    model->select(10, G::input);
    model->select(3, G::playback);
    // 8 per row: rows 2 + 1; one group gap of 5, one bank gap of 4.
    EXPECT_DOUBLE_EQ(model->stackedRowHeight(300, 8, false), (300 - 12 - 9) / 3.0);
    // Detailed: two headings of 14; the device name adds 15.
    EXPECT_DOUBLE_EQ(model->stackedRowHeight(300, 8, true), (300 - 12 - 9 - 28) / 3.0);
    // The name costs 15 only in detailed rows: the plain 16-per-row case below runs with the name
    // still set and doesn't subtract it.
    model->setDeviceName("UFX");
    EXPECT_DOUBLE_EQ(model->stackedRowHeight(300, 8, true), (300 - 12 - 9 - 28 - 15) / 3.0);
    // 16 per row: one row each, no bank gap.
    EXPECT_DOUBLE_EQ(model->stackedRowHeight(300, 16, false), (300 - 12 - 5) / 2.0);

    // Side by side numbers need the minimum width and 1.5 × the meter-only height (111).
    const double minimum = model->minimumWidth();
    // Both limits are inclusive. Falling short by a fraction in either direction hides the
    // numbers.
    EXPECT_TRUE(model->showsChannelNumbers({minimum, 111}, std::nullopt));
    EXPECT_FALSE(model->showsChannelNumbers({minimum - 0.5, 111}, std::nullopt));
    EXPECT_FALSE(model->showsChannelNumbers({minimum, 110.9}, std::nullopt));
    // Stacked with 8 per row: ceil(8 × 12.1125 + 5 + 19) = 121; with 16 per row: 10 × 12.1125 + 24 → 146.
    EXPECT_TRUE(model->showsChannelNumbers({121, 111}, 8));
    EXPECT_FALSE(model->showsChannelNumbers({120.9, 111}, 8));
    // Rows of 16 hold all ten inputs in one row, so the width needed grows from 121 to 146
    // although the height limit stays the same.
    EXPECT_FALSE(model->showsChannelNumbers({145, 111}, 16));
    EXPECT_TRUE(model->showsChannelNumbers({146, 111}, 16));
}

// The smaller of the two arguments is held between the controls widths: 100 is raised to 228, 400
// is cut to 267, and for 250 with only 240 available the result is 240.
TEST_F(MeterModelTest, MaximumHorizontalDetailWidthStaysBetweenTheControlsWidths) {
    auto model = makeModel();
    const double low = model->minimumControlsWidth();   // 228
    const double high = model->maximumControlsWidth();  // 267
    EXPECT_EQ(model->maximumHorizontalDetailWidth(100, 1000), low);
    EXPECT_EQ(model->maximumHorizontalDetailWidth(250, 1000), 250);
    EXPECT_EQ(model->maximumHorizontalDetailWidth(250, 240), 240);
    EXPECT_EQ(model->maximumHorizontalDetailWidth(400, 1000), high);
}

TEST_F(MeterModelTest, GroupAtIgnoresHiddenGroupsAndExcludesFarEdges) {
    auto model = makeModel();
    // Frames are given as x, y, width and height. The first spans 6 to 41 across and 6 to 66 down,
    // so neighbours share an edge and each shared edge must belong to exactly one group.
    model->setMeterGroupFrames({{G::input, {6, 6, 35, 60}},
                                {G::playback, {41, 6, 35, 60}},
                                {G::output, {76, 6, 35, 60}},
                                {G::input, {6, 70, 35, 60}}});
    struct Case {
        Point point;
        std::optional<G> expected;
    };
    const Case cases[] = {
        {{6, 6}, G::input},         // top-left corner is inside
        {{40.9, 65.9}, G::input},   //
        {{41, 30}, G::playback},    // right edge of input belongs to playback
        {{111, 30}, std::nullopt},  // right edge of the last frame
        {{50, 66}, std::nullopt},   // bottom edge
        {{20, 80}, G::input},       // a group's second frame
        {{5.9, 30}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model->group(c.point), c.expected) << c.point.x << "," << c.point.y;
    }
    // The frames aren't reported again, so playback's old frame is still held. The point inside it
    // must find nothing because the group is hidden now.
    model->setVisible(false, G::playback);
    EXPECT_EQ(model->group({50, 30}), std::nullopt);
    EXPECT_EQ(model->group({80, 30}), G::output);
}

// The listener reads the device name while the announcement is being made and must still see the
// old value. Code that needs the new value can't read it from inside this callback.
TEST_F(MeterModelTest, ObservablePropertiesAnnounceBeforeTheyChange) {
    auto model = makeModel();
    std::vector<std::optional<std::string>> seenAtAnnouncement;
    auto token = model->objectWillChange().subscribe([&] { seenAtAnnouncement.push_back(model->deviceName().get()); });
    std::vector<double> thresholds;
    auto thresholdToken =
        model->stackedHeightThreshold().stream().sink([&](double value) { thresholds.push_back(value); });
    model->setDeviceName("UFX");
    model->setStackedHeightThreshold(230);
    ASSERT_EQ(seenAtAnnouncement.size(), 2u);
    EXPECT_EQ(seenAtAnnouncement[0], std::nullopt);
    EXPECT_EQ(model->deviceName().get(), "UFX");
    // The stream starts with the value held at subscription, here infinity, and then gives the new
    // one.
    EXPECT_EQ(thresholds, (std::vector<double>{INFINITY, 230}));
}

}  // namespace
}  // namespace peakwell
