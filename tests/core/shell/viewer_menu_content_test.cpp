/*
 * Drives the content of a popover menu and compares its rows, its pages and the calls it makes.
 * The fixture builds a model, a monitor and a virtual main loop, opens the content over them, and
 * the tests choose or hover rows as a pointer would. The callbacks and the dismiss function append
 * to one shared log, so the order of its entries shows whether the popover closed before or after
 * an action. Rows and pages come back as copies, so a test fetches them again to see a changed
 * state. Hover delays pass when a test advances the loop.
 */
#include "core/shell/viewer_menu_content.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"
#include "menu_test_values.hpp"

namespace peakwell {
namespace {

using Detail = ViewerMenuNavigation::Detail;
using Titles = std::vector<std::vector<std::string>>;

// An open popover whose actions and closing are written to `log`.
class ViewerMenuContentTest : public ::testing::Test {
protected:
    // Called by each test rather than in SetUp, so a test can first change the model or the tray
    // flag. The page of firstGroup is shown at the start, and nullopt starts on the visibility
    // page.
    void open(std::optional<ChannelGroup> firstGroup) {
        content = ViewerMenuContent::create(loop, *model, monitor, callbacks, firstGroup,
                                            [this] { log.emplace_back("dismiss"); });
    }

    // Searches a freshly built column and returns a copy, so checks and highlights are those of
    // the moment of the call. Call it again after a change.
    ViewerMenuRow mainRow(const std::string& title) const {
        for (const auto& section : content->mainColumn()) {
            for (const auto& row : section) {
                if (row.title == title) return row;
            }
        }
        // ADD_FAILURE marks the test as failed but lets it run on with an empty row. An ASSERT
        // macro would not compile here, because it returns nothing from a function that must
        // return a row.
        ADD_FAILURE() << "no row " << title;
        return {};
    }

    // Keeps one inner list per section, so a comparison also catches a row in the wrong section or
    // an empty section left behind.
    static Titles titles(const std::vector<std::vector<ViewerMenuRow>>& sections) {
        Titles result;
        for (const auto& section : sections) {
            result.emplace_back();
            for (const auto& row : section) result.back().push_back(row.title);
        }
        return result;
    }

    // Declaration order matters from here on: the loop and the defaults must exist before the
    // model and the monitor, whose initialisers use them.
    VirtualMainLoop loop;
    SettingsStore defaults;
    std::unique_ptr<MeterModel> model = shell_test::makeModel(defaults);
    std::shared_ptr<OSCReceiveMonitor> monitor =
        OSCReceiveMonitor::create(loop, std::make_shared<shell_test::SilentListener>());
    std::vector<std::string> log;
    // These lambdas read trayShown and sharing, which are declared further down. That works
    // because they run only once a test is under way, and it lets a test change a flag under an
    // open popover.
    ViewerMenuContent::Callbacks callbacks{
        .connectionStatus = [] { return std::string("Receiving Levels"); },
        .closeViewer = [this] { log.emplace_back("closeViewer"); },
        .showConnectionSettings = [this] { log.emplace_back("showConnectionSettings"); },
        .showConnectionHelp = [this] { log.emplace_back("showConnectionHelp"); },
        .isStatusItemShown = [this] { return trayShown; },
        .isSharingMeters = [this] { return sharing; },
        .toggleMeterSharing =
            [this] {
                // Flips the same flag that isSharingMeters reports, so the row's check follows the
                // choice.
                sharing = !sharing;
                log.emplace_back("toggleMeterSharing");
            },
        .terminateApplication = [this] { log.emplace_back("terminateApplication"); },
    };
    bool trayShown = true;
    bool sharing = false;
    // Null until open() is called. As the last member it is released first, while the loop, the
    // model and the log its dismiss function writes to still exist.
    std::shared_ptr<ViewerMenuContent> content;
};

TEST_F(ViewerMenuContentTest, MainColumnListsTheVisibleGroupsThenTheCommands) {
    model->setVisible(false, ChannelGroup::playback);
    open(ChannelGroup::output);
    EXPECT_EQ(titles(content->mainColumn()), (Titles{{"Input Channels", "Output Channels"},
                                                     {"View Channels", "Always on Top", "Viewer Opacity"},
                                                     {"Connection Settings\u2026", "Connection Help"},
                                                     {"Close Window"}}));

    const auto output = mainRow("Output Channels");
    EXPECT_EQ(output.trailing, "chevron.right");
    // Expects no check state at all, unlike an unchecked toggle such as Always on Top, whose state
    // is present and equals false.
    EXPECT_FALSE(output.checked);
    // The highlight marks the row whose page is shown, here the output page chosen in open().
    EXPECT_TRUE(output.highlighted);
    EXPECT_FALSE(mainRow("Input Channels").highlighted);
    EXPECT_EQ(mainRow("Always on Top").checked, false);
    EXPECT_EQ(mainRow("Always on Top").accessibilityValue(), "Unchecked");
    EXPECT_FALSE(mainRow("Close Window").trailing);
}

// Without a tray the popover is the only menu left: it gains the rows only
// the tray menu has, and grows by their height. A tray that comes or goes
// counts from the next look at the column.
TEST_F(ViewerMenuContentTest, WithoutATraySharingAndQuitJoinTheCommands) {
    const Titles withTray{{"Input Channels", "Playback Channels", "Output Channels"},
                          {"View Channels", "Always on Top", "Viewer Opacity"},
                          {"Connection Settings\u2026", "Connection Help"},
                          {"Close Window"}};
    const Titles withoutTray{{"Input Channels", "Playback Channels", "Output Channels"},
                             {"View Channels", "Always on Top", "Viewer Opacity"},
                             {"Share Meters with Mobile", "Connection Settings\u2026", "Connection Help"},
                             {"Close Window", "Quit"}};
    // The two extra rows, one for sharing and one for quitting, add 24 each, so the height goes
    // from 326 to 374 while the width stays 388.
    const struct {
        bool trayShown;
        Titles titles;
        double height;
    } cases[] = {{true, withTray, 326}, {false, withoutTray, 326 + 2 * 24}};
    open(ChannelGroup::input);
    for (const auto& c : cases) {
        trayShown = c.trayShown;
        EXPECT_EQ(titles(content->mainColumn()), c.titles) << c.trayShown;
        EXPECT_EQ(content->contentSize(), (Size{388, c.height})) << c.trayShown;
    }
    EXPECT_EQ(mainRow("Share Meters with Mobile").checked, false);
    sharing = true;
    EXPECT_EQ(mainRow("Share Meters with Mobile").accessibilityValue(), "Checked");
    EXPECT_FALSE(mainRow("Quit").checked);
}

TEST_F(ViewerMenuContentTest, WithoutATraySharingTogglesThenClosesAndQuitClosesThenEnds) {
    trayShown = false;
    open(ChannelGroup::input);
    mainRow("Share Meters with Mobile").choose();
    EXPECT_TRUE(sharing);
    EXPECT_EQ(log, (std::vector<std::string>{"toggleMeterSharing", "dismiss"}));
    log.clear();
    mainRow("Quit").choose();
    EXPECT_EQ(log, (std::vector<std::string>{"dismiss", "terminateApplication"}));
}

TEST_F(ViewerMenuContentTest, WithoutVisibleGroupsTheGroupSectionIsLeftOut) {
    for (const auto group : channel_group::allCases) model->setVisible(false, group);
    // Without a first group there is no channel page to start on, so the visibility page is shown
    // and its row carries the highlight.
    open(std::nullopt);
    EXPECT_EQ(titles(content->mainColumn()).front(),
              (std::vector<std::string>{"View Channels", "Always on Top", "Viewer Opacity"}));
    EXPECT_EQ(content->page().detail, Detail::visibility());
    EXPECT_TRUE(mainRow("View Channels").highlighted);
}

TEST_F(ViewerMenuContentTest, HeaderShowsTheStatusTextWithTheMonitorsDetailAsTooltip) {
    open(ChannelGroup::input);
    // Configured after opening, so the detail has to follow the monitor instead of being fixed
    // when the content was made. The status text comes from the connectionStatus callback.
    monitor->configure(ConnectionPreferences{});  // no receive port
    EXPECT_EQ(content->statusText(), "Receiving Levels");
    EXPECT_EQ(content->statusDetail(), "Receive Port Required");
}

// A count of 1 gives the bare number, and from 2 up the title is a range, so 8 gives "1", an en
// dash and "8".
TEST(ViewerMenuContentChannelChoice, TitlesRunFromOneToTheChosenCountWithAnEnDash) {
    const std::vector<std::pair<int, std::string>> cases{
        {1, "1"}, {2, "1\u20132"}, {8, "1\u20138"}, {10, "1\u201310"}, {24, "1\u201324"}};
    for (const auto& [count, title] : cases) EXPECT_EQ(ViewerMenuContent::channelChoiceTitle(count), title) << count;
}

TEST_F(ViewerMenuContentTest, ChannelPageOffersOneToTwentyFourChannelsWithTheCurrentCountChecked) {
    model->select(6, ChannelGroup::playback);
    open(ChannelGroup::playback);
    const auto page = content->page();
    EXPECT_EQ(page.title, "Playback");
    EXPECT_TRUE(page.scrolls());
    EXPECT_FALSE(page.showsOpacityControl());
    // Stops the test on a wrong size, because the loop below indexes rows up to 23.
    ASSERT_EQ(page.rows.size(), 24u);
    EXPECT_EQ(page.rows.front().title, "1");
    EXPECT_EQ(page.rows.back().title, "1\u201324");
    // This is the channel count, not a row index: the row for 6 channels is rows[5].
    EXPECT_EQ(page.centredChoice, 6);
    for (int count = 1; count <= 24; ++count) {
        EXPECT_EQ(page.rows[count - 1].checked, count == 6) << count;
        EXPECT_FALSE(page.rows[count - 1].trailing);
    }
}

TEST_F(ViewerMenuContentTest, ChoosingAChannelCountSelectsItThenCloses) {
    // The stream first delivers the current selection. dropFirst skips it, so the log holds only
    // the selection made by the row.
    auto token = model->selected().stream().dropFirst().sink([this](const ChannelCounts& selection) {
        log.push_back("selected " + std::to_string(selection.at(ChannelGroup::input)));
    });
    open(ChannelGroup::input);
    content->page().rows[7].choose();  // "1–8"
    // The count is applied before the popover closes, the reverse of the order for the window and
    // connection commands.
    EXPECT_EQ(log, (std::vector<std::string>{"selected 8", "dismiss"}));
    EXPECT_EQ(model->count(ChannelGroup::input), 8);
    // The fixture's dismiss function only writes to the log, so the content is still there to give
    // a fresh page.
    EXPECT_EQ(content->page().rows[7].checked, true);
}

TEST_F(ViewerMenuContentTest, CommandsCloseThePopoverFirstThenAct) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Connection Settings\u2026", "showConnectionSettings"},
        {"Connection Help", "showConnectionHelp"},
        {"Close Window", "closeViewer"},
    };
    open(ChannelGroup::input);
    // One popover serves all three cases, since closing is only logged. Clearing the log leaves
    // each case with its own two entries.
    for (const auto& [title, callback] : cases) {
        log.clear();
        mainRow(title).choose();
        EXPECT_EQ(log, (std::vector<std::string>{"dismiss", callback})) << title;
    }
}

TEST_F(ViewerMenuContentTest, AlwaysOnTopTogglesPinningThenCloses) {
    auto token = model->pinned().stream().dropFirst().sink(
        [this](bool pinned) { log.emplace_back(pinned ? "pinned" : "unpinned"); });
    open(ChannelGroup::input);
    // Choosing twice shows that the row flips the pinned state both ways, and that each change is
    // published before the popover closes.
    mainRow("Always on Top").choose();
    mainRow("Always on Top").choose();
    EXPECT_EQ(log, (std::vector<std::string>{"pinned", "dismiss", "unpinned", "dismiss"}));
}

TEST_F(ViewerMenuContentTest, VisibilityRowsToggleGroupsAndLeaveThePopoverOpen) {
    model->setVisible(false, ChannelGroup::output);
    open(std::nullopt);
    auto page = content->page();
    EXPECT_EQ(page.title, "View Channels");
    ASSERT_EQ(page.rows.size(), 3u);
    EXPECT_EQ(page.rows[0].title, "Input");
    EXPECT_EQ(page.rows[1].title, "Playback");
    EXPECT_EQ(page.rows[2].title, "Output");
    EXPECT_EQ(page.rows[0].checked, true);
    EXPECT_EQ(page.rows[2].checked, false);

    // The rows of this older copy still act on the model, but their own checks stay as they were,
    // which is why the last check fetches a new page.
    page.rows[2].choose();
    page.rows[0].choose();
    EXPECT_TRUE(model->isVisible(ChannelGroup::output));
    EXPECT_FALSE(model->isVisible(ChannelGroup::input));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(content->page().rows[0].checked, false);
}

TEST_F(ViewerMenuContentTest, HidingTheShownGroupFallsBackToVisibilityHidingAnotherDoesNot) {
    open(ChannelGroup::playback);
    model->setVisible(false, ChannelGroup::input);
    EXPECT_EQ(content->page().detail, Detail::select(ChannelGroup::playback));

    // Hiding a group leaves a hover towards opacity alone as long as the shown page stays. Here
    // the shown page itself goes, and the move to visibility cancels the hover.
    mainRow("Viewer Opacity").hover(true);
    model->setVisible(false, ChannelGroup::playback);
    EXPECT_EQ(content->page().detail, Detail::visibility());
    loop.advance(1);  // the switch dropped the pending hover
    EXPECT_EQ(content->page().detail, Detail::visibility());

    model->setVisible(false, ChannelGroup::output);  // the visibility page stays
    EXPECT_EQ(content->page().detail, Detail::visibility());
}

TEST_F(ViewerMenuContentTest, DetailRowsOpenTheirPageOnClickAndAfterAHover) {
    open(ChannelGroup::input);
    // A click needs no advance of the loop, while the hover below opens its page only once the
    // delay has run out.
    mainRow("Viewer Opacity").choose();
    EXPECT_TRUE(content->page().showsOpacityControl());
    EXPECT_FALSE(content->page().title);
    EXPECT_TRUE(content->page().rows.empty());

    mainRow("Output Channels").hover(true);
    loop.advance(0.2);
    EXPECT_EQ(content->page().detail, Detail::select(ChannelGroup::output));
    EXPECT_TRUE(log.empty());
}

TEST_F(ViewerMenuContentTest, ClosingThePopoverDropsAPendingHover) {
    open(ChannelGroup::input);
    mainRow("View Channels").hover(true);
    // Tells the content that the popover has already closed, so it drops the hover without asking
    // for another closing. The single log entry at the end comes from dismiss().
    content->popoverDidClose();
    loop.advance(1);
    EXPECT_EQ(content->page().detail, Detail::select(ChannelGroup::input));

    mainRow("View Channels").hover(true);
    content->dismiss();
    loop.advance(1);
    EXPECT_EQ(content->page().detail, Detail::select(ChannelGroup::input));
    EXPECT_EQ(log, std::vector<std::string>{"dismiss"});
}

TEST_F(ViewerMenuContentTest, ChangesSignalWhatAltersTheContent) {
    open(ChannelGroup::input);
    int signals = 0;
    // One stream reports changes of the model, the navigation and the monitor. Subscribing alone
    // delivers nothing, so no dropFirst is needed. The token is declared after the counter and so
    // ends before it.
    auto token = content->changes().sink([&](const Unit&) { ++signals; });
    EXPECT_EQ(signals, 0);
    model->setPinned(true);
    EXPECT_EQ(signals, 1);
    content->navigation().show(Detail::opacity());
    EXPECT_EQ(signals, 2);
    monitor->configure(ConnectionPreferences{});
    EXPECT_EQ(signals, 3);
}

TEST_F(ViewerMenuContentTest, RowActionsOutlivingThePopoverDoNothing) {
    open(ChannelGroup::input);
    const auto row = mainRow("Connection Help");
    const auto choice = content->page().rows[3];
    // Gives up the fixture's reference while the copied rows live on. Their actions must neither
    // keep the content alive nor reach into it.
    content.reset();
    row.choose();
    choice.choose();
    EXPECT_TRUE(log.empty());
    // The row at index 3 stands for 4 channels and the default is 2, so an unchanged count shows
    // that the choice had no effect.
    EXPECT_EQ(model->count(ChannelGroup::input), MeterModel::defaultChannelCount);
}

// A menu that shows every page at once asks for each; the page shown stays.
TEST_F(ViewerMenuContentTest, AnyPageIsGivenWithoutChangingThePageShown) {
    model->select(5, ChannelGroup::playback);
    open(ChannelGroup::input);
    // Row indices are one below the count: 5 playback channels check row 4, and the default 2
    // input channels check row 1. On the visibility page row 0 is Input, which is visible.
    const struct {
        Detail detail;
        std::optional<std::string> title;
        std::size_t rows;
        std::optional<int> checkedRow;  // index of the checked row
    } cases[] = {
        {Detail::select(ChannelGroup::playback), "Playback", 24, 4},
        {Detail::select(ChannelGroup::input), "Input", 24, 1},
        {Detail::visibility(), "View Channels", 3, 0},
        {Detail::opacity(), std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const ViewerMenuPage page = content->pageFor(c.detail);
        EXPECT_EQ(page.detail, c.detail);
        EXPECT_EQ(page.title, c.title);
        ASSERT_EQ(page.rows.size(), c.rows) << page.title.value_or("opacity");
        if (c.checkedRow) EXPECT_EQ(page.rows[static_cast<std::size_t>(*c.checkedRow)].checked, true);
        EXPECT_EQ(content->navigation().detail().get(), Detail::select(ChannelGroup::input));
    }
    // Rows of a page that is not the one shown work as well: the count is applied and the popover
    // closes.
    content->pageFor(Detail::select(ChannelGroup::playback)).rows[7].choose();  // "1–8"
    EXPECT_EQ(model->count(ChannelGroup::playback), 8);
    EXPECT_EQ(log, std::vector<std::string>{"dismiss"});
}

}  // namespace
}  // namespace peakwell
