/*
 * Checks which page ViewerContextMenu opens on and how it replaces an open popover. Showing the
 * menu converts the pointer's location to panel coordinates and looks for a visible group whose
 * frame holds it. Failing that it takes the first visible group, and with none visible the
 * visibility page. The menu holds on to the latest popover and closes the one before it.
 */
#include "core/shell/viewer_context_menu.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/platform/virtual_main_loop.hpp"
#include "menu_test_values.hpp"

namespace peakwell {
namespace {

using Detail = ViewerMenuNavigation::Detail;

// A 300 × 100 content view; the panel reports input in its top half and
// playback in its bottom half (panel coordinates, y down).
class ViewerContextMenuTest : public ::testing::Test {
protected:
    // The output group gets no frame, so no location can pick it and it is reached only as a
    // fallback.
    ViewerContextMenuTest() {
        model->setMeterGroupFrames(
            {{ChannelGroup::input, {0, 0, 300, 50}}, {ChannelGroup::playback, {0, 50, 300, 50}}});
    }

    static constexpr Rect bounds{0, 0, 300, 100};

    // The order matters: the model is made from `defaults`, and the menu takes the loop and the
    // model, so it must be built after them and destroyed before them.
    VirtualMainLoop loop;
    SettingsStore defaults;
    std::unique_ptr<MeterModel> model = shell_test::makeModel(defaults);
    ViewerContextMenu menu{
        loop, *model, OSCReceiveMonitor::create(loop, std::make_shared<shell_test::SilentListener>()), {}};
};

TEST_F(ViewerContextMenuTest, FirstPageIsTheGroupUnderThePointerElseTheFirstVisibleElseVisibility) {
    struct Case {
        Point location;
        bool flipped;
        std::vector<ChannelGroup> hidden;
        Detail expected;
    };
    // Hiding input moves the fallback on to playback, and hiding both moves it on to output. A
    // hidden group is passed over even when the pointer lies in its frame.
    const std::vector<Case> cases{
        {{10, 80}, false, {}, Detail::select(ChannelGroup::input)},    // 20 below the top
        {{10, 80}, true, {}, Detail::select(ChannelGroup::playback)},  // 80 below the top
        {{10, 20}, false, {}, Detail::select(ChannelGroup::playback)},
        {{10, 80}, false, {ChannelGroup::input}, Detail::select(ChannelGroup::playback)},  // under a hidden group
        {{10, 200}, true, {}, Detail::select(ChannelGroup::input)},                        // below the panel
        {{10, 200}, true, {ChannelGroup::input}, Detail::select(ChannelGroup::playback)},
        {{10, 200}, true, {ChannelGroup::input, ChannelGroup::playback}, Detail::select(ChannelGroup::output)},
        {{10, 80}, true, {ChannelGroup::input, ChannelGroup::playback, ChannelGroup::output}, Detail::visibility()},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& c = cases[index];
        // The cases share one model, so groups hidden by the previous case must be shown again
        // first.
        for (const auto group : channel_group::allCases) model->setVisible(true, group);
        for (const auto group : c.hidden) model->setVisible(false, group);
        const auto content = menu.show(c.location, bounds, c.flipped, [] {});
        EXPECT_EQ(content->page().detail, c.expected) << "case " << index;
    }
}

TEST_F(ViewerContextMenuTest, PanelPointIsMeasuredFromTheTopLeftOfTheBounds) {
    // The origin is not zero, so that forgetting to subtract it would show. The point lies 50 - 20
    // = 30 across and 40 - 30 = 10 up or down from the origin; unflipped, y runs upward and the
    // distance from the top is 100 - 10 = 90.
    const Rect offset{20, 30, 300, 100};
    EXPECT_EQ(ViewerContextMenu::panelPoint({50, 40}, offset, true), (Point{30, 10}));
    EXPECT_EQ(ViewerContextMenu::panelPoint({50, 40}, offset, false), (Point{30, 90}));
    // The anchor stays in the view's own coordinates, as a 1 × 1 rectangle at the pointer.
    EXPECT_EQ(ViewerContextMenu::anchor({50, 40}), (Rect{50, 40, 1, 1}));
}

TEST_F(ViewerContextMenuTest, OpeningANewPopoverClosesThePreviousOneAndKeepsTheNew) {
    std::vector<int> dismissed;
    const auto first = menu.show({10, 10}, bounds, true, [&] { dismissed.push_back(1); });
    first->mainColumn().front().front().hover(true);  // "Input Channels" is shown; hover "Playback Channels":
    // Leaves a hover waiting in the first popover. The test never advances the loop, so only
    // closing that popover can clear it.
    first->mainColumn().front()[1].hover(true);
    const auto second = menu.show({10, 90}, bounds, true, [&] { dismissed.push_back(2); });
    EXPECT_EQ(dismissed, std::vector<int>{1});
    EXPECT_EQ(menu.popover(), second);
    EXPECT_FALSE(first->navigation().hasPendingHover());
    // A navigation of its own keeps the page and hover state of the old popover out of the new
    // one.
    EXPECT_NE(&first->navigation(), &second->navigation());
}

}  // namespace
}  // namespace peakwell
