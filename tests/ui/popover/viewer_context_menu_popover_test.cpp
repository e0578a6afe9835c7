/*
 * Drives the popover through hovering, clicking and Escape, and checks both what it shows and what
 * it does to the model and the log. A test opens it over one meter group, which decides the page
 * it starts on, then acts on rows found by their titles. Changes to the model are checked straight
 * after a click, while new pages, refreshed rows and closing come on later turns of the event loop
 * and are waited for.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "core/osc/connection_preferences.hpp"
#include "popover_fixture.hpp"

namespace peakwell::ui {
namespace {

using Detail = ViewerMenuNavigation::Detail;
using ViewerContextMenuPopoverTest = PopoverFixture;

TEST_F(ViewerContextMenuPopoverTest, OpensOverPlaybackOnItsPageWithTheCurrentCountCentred) {
    // The count is set before opening, because the list is expected to show the current choice in
    // its middle from the start.
    model->select(16, ChannelGroup::playback);
    openAt(over(ChannelGroup::playback));
    snapshot("playback_page");

    EXPECT_EQ(pageTitle(), "Playback");
    EXPECT_TRUE(mainRow("Playback Channels").row().highlighted);
    EXPECT_FALSE(mainRow("Input Channels").row().highlighted);
    EXPECT_EQ(popover->size(), QSize(388, 326));

    auto& choices = static_cast<QScrollArea&>(child("channelChoices"));
    const auto& current = pageRow("1\u201316");
    EXPECT_EQ(current.row().checked, true);
    EXPECT_EQ(pageRow("1\u20132").row().checked, false);
    // The row sits in the middle of the list's visible part.
    const QRect viewport = choices.viewport()->rect();
    // mapTo takes the scroll position into account, so `shown` is where the row sits now, not its
    // place in the full list.
    const QRect shown(current.mapTo(choices.viewport(), QPoint(0, 0)), current.size());
    EXPECT_TRUE(viewport.contains(shown)) << "row at " << shown.y() << ", viewport " << viewport.height() << " high";
    // One row height of leeway: the centre of a row 24 high may lie up to 24 from the middle.
    EXPECT_NEAR(shown.center().y(), viewport.center().y(), current.height());
}

TEST_F(ViewerContextMenuPopoverTest, ChoosingAChannelCountSelectsItAndCloses) {
    openAt(over(ChannelGroup::playback));
    pageRow("1\u20138").click();
    EXPECT_EQ(model->count(ChannelGroup::playback), 8);
    // The first popover has to be gone before the next opens, so the check mark below comes from a
    // newly opened one.
    ASSERT_TRUE(waitFor([this] { return closed(); }));

    openAt(over(ChannelGroup::playback));
    EXPECT_EQ(pageRow("1\u20138").row().checked, true);
}

TEST_F(ViewerContextMenuPopoverTest, RestingOnARowOpensItsPage) {
    openAt(over(ChannelGroup::input));
    // Entering a row only starts the hover; its page opens on a later turn of the loop, hence the
    // wait.
    enter(mainRow("View Channels"));
    ASSERT_TRUE(waitFor([this] { return pageTitle() == "View Channels"; }));
    EXPECT_TRUE(mainRow("View Channels").row().highlighted);
    EXPECT_FALSE(mainRow("Input Channels").row().highlighted);
    EXPECT_EQ(pageRow("Output").row().checked, true);
    snapshot("visibility_page");
}

TEST_F(ViewerContextMenuPopoverTest, LeavingARowEarlyOpensOnlyTheNextOne) {
    openAt(over(ChannelGroup::input));
    std::vector<Detail> shown;
    // dropFirst skips the page already showing, so `shown` collects only later ones. The
    // subscription lasts as long as `pages`, which is declared after `shown` and so ends before
    // it.
    const Cancellable pages = menu->popover()->navigation().detail().stream().dropFirst().sink(
        [&](const Detail& page) { shown.push_back(page); });

    enter(mainRow("View Channels"));
    // The loop does not turn between entering and leaving, so the hover is still pending here and
    // leaving has to cancel it.
    leave(mainRow("View Channels"));
    EXPECT_FALSE(menu->popover()->navigation().hasPendingHover());
    enter(mainRow("Viewer Opacity"));
    // This page shows no title, so its control is awaited instead.
    ASSERT_TRUE(waitFor([this] { return popover->findChild<QWidget*>("opacityControl") != nullptr; }));
    // The whole list is compared: had the first row's page opened even briefly, it would stand
    // before the opacity page.
    EXPECT_EQ(shown, std::vector<Detail>{Detail::opacity()});
    EXPECT_EQ(pageTitle(), "");
    snapshot("opacity_page");
}

TEST_F(ViewerContextMenuPopoverTest, EscapeClosesAndDropsThePendingHover) {
    openAt(over(ChannelGroup::input));
    enter(mainRow("View Channels"));
    // Taken before Escape, so that the navigation can still be read once the popover widget is
    // gone.
    const auto content = menu->popover();
    pressEscape();
    ASSERT_TRUE(waitFor([this] { return closed(); }));
    EXPECT_FALSE(content->navigation().hasPendingHover());
    // Still the page it opened on: the hover over "View Channels" never took effect.
    EXPECT_EQ(content->navigation().detail().get(), Detail::select(ChannelGroup::input));
}

TEST_F(ViewerContextMenuPopoverTest, VisibilityRowsToggleTheGroupAndStayOpen) {
    openAt(over(ChannelGroup::input));
    mainRow("View Channels").click();
    ASSERT_TRUE(waitFor([this] { return pageTitle() == "View Channels"; }));

    pageRow("Playback").click();
    EXPECT_FALSE(model->isVisible(ChannelGroup::playback));
    // The row is looked up again on each try, so it does not matter whether a refresh changes the
    // button or replaces it.
    ASSERT_TRUE(waitFor([this] { return pageRow("Playback").row().checked == false; }));
    // Hiding a group also removes its row from the left column, and looking up a missing row
    // throws.
    EXPECT_THROW(mainRow("Playback Channels"), std::runtime_error);
    EXPECT_TRUE(popover->isVisible());

    pageRow("Playback").click();
    EXPECT_TRUE(model->isVisible(ChannelGroup::playback));
    ASSERT_TRUE(waitFor([this] { return pageRow("Playback").row().checked == true; }));
    // The left column's row comes back on a turn of its own.
    EXPECT_TRUE(waitFor([this] {
        // Until the row is back the lookup throws, which has to count as "not yet"; an exception
        // escaping the condition would end the test instead of letting the wait go on.
        try {
            return mainRow("Playback Channels").isVisible();
        } catch (const std::runtime_error&) {
            return false;
        }
    }));
    EXPECT_TRUE(popover->isVisible());
}

// The commands of the left column: each closes the popover; pinning acts
// first, the others once the popover is gone.
struct CommandCase {
    const char* title;
    const char* logged;
};

// The fixture is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CommandRowTest : public PopoverFixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandRowTest, ActsAndCloses) {
    openAt(over(ChannelGroup::output));
    mainRow(GetParam().title).click();
    ASSERT_TRUE(waitFor([this] { return closed(); }));
    // Comparing the whole log shows that exactly one entry was written. The expected commands lack
    // " while open", so one that ran with the popover still visible would fail here.
    EXPECT_EQ(log, std::vector<std::string>{GetParam().logged});
}

INSTANTIATE_TEST_SUITE_P(LeftColumn, CommandRowTest,
                         ::testing::Values(CommandCase{"Always on Top", "pinned"},
                                           CommandCase{"Connection Settings\u2026", "showConnectionSettings"},
                                           CommandCase{"Connection Help", "showConnectionHelp"},
                                           CommandCase{"Close Window", "closeViewer"}));

TEST_F(ViewerContextMenuPopoverTest, AlwaysOnTopShowsItsCheckNextTime) {
    model->setPinned(true);
    openAt(over(ChannelGroup::output));
    EXPECT_EQ(mainRow("Always on Top").row().checked, true);
    mainRow("Always on Top").click();
    // Read without a wait: unpinning reaches the model during the click itself. The fixture's
    // destructor closes the popover if it is still open.
    EXPECT_FALSE(model->pinned().get());
}

TEST_F(ViewerContextMenuPopoverTest, HeaderShowsTheStatusWithItsExplanationAsTooltip) {
    openAt(over(ChannelGroup::input));
    auto& header = static_cast<QLabel&>(child("statusHeader"));
    EXPECT_EQ(header.text(), "Receiving Levels");
    EXPECT_EQ(header.toolTip(), "Opening OSC Port");

    // `statusTitle` is a plain string that announces nothing, so it is set before the monitor's
    // change makes the header read it again.
    statusTitle = "Receive Port Required";
    monitor->configure(ConnectionPreferences{.listenPort = std::nullopt, .sendPort = std::nullopt});
    ASSERT_TRUE(waitFor([&] { return header.toolTip() == "Receive Port Required"; }));
    EXPECT_EQ(header.text(), "Receive Port Required");
}

TEST_F(ViewerContextMenuPopoverTest, OpeningAnotherClosesTheFirst) {
    openAt(over(ChannelGroup::input));
    // openAt points `popover` at the new one, so this copy is what follows the first until its
    // deletion sets it to null.
    const QPointer<ViewerContextMenuPopover> first = popover;
    openAt(over(ChannelGroup::output));
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    EXPECT_EQ(pageTitle(), "Output");
}

}  // namespace
}  // namespace peakwell::ui
