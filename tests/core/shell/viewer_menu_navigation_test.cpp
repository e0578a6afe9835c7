/*
 * Tests how hovers, clicks and hidden groups decide which menu page is shown. A hover publishes
 * its page after a delay, a click at once, and a newer hover, a click or a hidden group can cancel
 * the one pending. The fixture collects published pages in a list, so an empty list means that no
 * switch took place. Time passes only through loop.advance, which lets a test stop just before and
 * just after the delay.
 */
#include "core/shell/viewer_menu_navigation.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/platform/virtual_main_loop.hpp"
#include "menu_test_values.hpp"

namespace peakwell {
namespace {

using Detail = ViewerMenuNavigation::Detail;

const Detail input = Detail::select(ChannelGroup::input);
const Detail playback = Detail::select(ChannelGroup::playback);
const Detail visibility = Detail::visibility();
const Detail opacity = Detail::opacity();

// A navigation on the input channel page that records every page it publishes.
class ViewerMenuNavigationTest : public ::testing::Test {
protected:
    ViewerMenuNavigationTest() {
        // The stream starts with the page already shown. Skipping it leaves only real switches in
        // the list.
        token = navigation->detail().stream().dropFirst().sink([this](const Detail& page) { shown.push_back(page); });
    }

    VirtualMainLoop loop;
    std::shared_ptr<ViewerMenuNavigation> navigation = ViewerMenuNavigation::create(loop, input);
    std::vector<Detail> shown;
    // Declared last so that the subscription ends before the list its sink writes to is destroyed.
    Cancellable token;
};

TEST(ViewerMenuNavigationDetail, PagesAreEqualByKindAndGroup) {
    EXPECT_EQ(Detail::select(ChannelGroup::output), Detail::select(ChannelGroup::output));
    EXPECT_NE(input, playback);
    EXPECT_NE(input, visibility);
    EXPECT_NE(visibility, opacity);
    EXPECT_EQ(opacity, Detail::opacity());
}

TEST_F(ViewerMenuNavigationTest, RestingOnARowOpensItsPageAfterTheDelay) {
    navigation->hover(opacity, true);
    EXPECT_EQ(navigation->hoverTarget(), opacity);
    // 0.14 s is still too early and 0.16 s in total is enough, which brackets the delay without
    // relying on an exact moment.
    loop.advance(0.14);
    EXPECT_TRUE(shown.empty());
    loop.advance(0.02);
    EXPECT_EQ(shown, std::vector<Detail>{opacity});
    EXPECT_FALSE(navigation->hoverTarget());
    EXPECT_FALSE(navigation->hasPendingHover());
}

TEST_F(ViewerMenuNavigationTest, AShortHoverThenAnotherRowOpensOnlyTheSecond) {
    navigation->hover(visibility, true);
    loop.advance(0.1);
    // The pointer reaches the next row before the toolkit reports leaving the first.
    navigation->hover(opacity, true);
    // This late report names the first row, which is no longer the target, so it must not cancel
    // the hover towards opacity.
    navigation->hover(visibility, false);
    // 0.24 s after the first hover its page would already be open. An empty list shows that it was
    // cancelled and that the second row started a full delay of its own.
    loop.advance(0.14);
    EXPECT_TRUE(shown.empty());
    loop.advance(0.02);
    EXPECT_EQ(shown, std::vector<Detail>{opacity});
    loop.advance(1);
    EXPECT_EQ(shown, std::vector<Detail>{opacity});
}

TEST_F(ViewerMenuNavigationTest, LeavingThePendingRowCancelsItsHover) {
    navigation->hover(opacity, true);
    loop.advance(0.1);
    navigation->hover(opacity, false);
    EXPECT_FALSE(navigation->hasPendingHover());
    loop.advance(1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ViewerMenuNavigationTest, HoveringTheShownPageSchedulesNothingAndDropsAnotherHover) {
    navigation->hover(opacity, true);
    // The input page is the one shown, so resting on its row leaves nothing to open and only
    // cancels the hover towards opacity.
    navigation->hover(input, true);
    EXPECT_FALSE(navigation->hasPendingHover());
    EXPECT_FALSE(navigation->hoverTarget());
    loop.advance(1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ViewerMenuNavigationTest, AClickOpensAtOnceAndDropsThePendingHover) {
    navigation->hover(opacity, true);
    navigation->show(visibility);
    EXPECT_EQ(shown, std::vector<Detail>{visibility});
    EXPECT_FALSE(navigation->hoverTarget());
    loop.advance(1);
    navigation->show(visibility);  // already shown: nothing published
    EXPECT_EQ(shown, std::vector<Detail>{visibility});
}

TEST_F(ViewerMenuNavigationTest, HidingAGroupMovesOnlyItsOwnPageToVisibility) {
    struct Case {
        Detail page;
        std::vector<ChannelGroup> stillVisible;
        Detail expected;
    };
    // The list holds the groups still visible after the change. A channel page stays if its group
    // is listed, and an empty list also leads to visibility.
    const std::vector<Case> cases{
        {playback, {ChannelGroup::input, ChannelGroup::output}, visibility},
        {playback, {}, visibility},
        {playback, {ChannelGroup::playback, ChannelGroup::output}, playback},
        {visibility, {ChannelGroup::output}, visibility},
        {opacity, {ChannelGroup::output}, opacity},
    };
    for (const auto& c : cases) {
        auto subject = ViewerMenuNavigation::create(loop, c.page);
        subject->visibleGroupsDidChange(c.stillVisible);
        EXPECT_EQ(subject->detail().get(), c.expected);
    }
}

TEST_F(ViewerMenuNavigationTest, HidingAGroupDropsAPendingHoverTowardsItsPage) {
    navigation->hover(opacity, true);
    navigation->visibleGroupsDidChange({ChannelGroup::input});
    EXPECT_TRUE(navigation->hasPendingHover());  // another page: left alone

    navigation->hover(playback, true);
    // The same call that spared opacity now cancels, because the hover has moved to playback,
    // which is not in the list.
    navigation->visibleGroupsDidChange({ChannelGroup::input});
    EXPECT_FALSE(navigation->hasPendingHover());
    loop.advance(1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ViewerMenuNavigationTest, AHoverFallingDueAfterTheNavigationIsGoneDoesNothing) {
    navigation->hover(opacity, true);
    const std::weak_ptr<ViewerMenuNavigation> weak = navigation;
    navigation.reset();
    // Expired at once, so the pending timer must not own the navigation. An owning reference would
    // keep it alive until the hover fell due.
    EXPECT_TRUE(weak.expired());
    loop.advance(1);
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace peakwell
