/*
 * Checks the tray menu and the viewer window's menu as the system holds them, built over real core
 * objects with an in-memory log in place of the program's own actions. The fixture supplies the
 * model, controller and popover content; a test sets their state, builds a native menu from them,
 * and then either compares its rows as text or looks up a command by title and chooses it. Effects
 * are read back from the model, the settings or the log. State carries over between the passes and
 * choices inside one test, so their order matters. Two plain tests at the end cover the texts of
 * percentages and titles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "core/platform/windows/windows_text.hpp"
#include "core/shell/menu_bar_controller.hpp"
#include "core/shell/viewer_context_menu.hpp"
#include "core/shell/viewer_opacity_control.hpp"
#include "win32/menus/menu_rows_text.hpp"
#include "win32/menus/percent_text.hpp"
#include "win32/menus/popup_menu.hpp"
#include "win32/menus/tray_menu.hpp"
#include "win32/menus/window_menu.hpp"

namespace peakwell::win32 {
namespace {

// The rows of a menu as the system holds them, without their places: "depth
// checked enabled kind title" per line.
std::vector<std::string> rows(HMENU menu) {
    // Each line of the text holds fields parted by tabs, the place last. Cutting at the last tab
    // and turning the others into spaces gives lines such as "0 - enabled row Quit". A separator
    // has an empty title, so its line keeps a trailing space, and the expected rows must have it
    // too.
    std::vector<std::string> lines;
    const std::string text = menuRowsText(menu);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        line = line.substr(0, line.rfind('\t'));  // without the place
        for (char& c : line) c = c == '\t' ? ' ' : c;
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The command number of the row titled `title` in `menu` or its submenus.
UINT commandOf(HMENU menu, const std::string& title) {
    // The search goes depth first in menu order and the first match wins, so of two pages with the
    // same title the earlier one answers. A row that opens a submenu is searched but never matched
    // itself. Zero means that nothing was found, which is also why a zero from a submenu lets the
    // search go on.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU submenu = GetSubMenu(menu, i)) {
            if (const UINT found = commandOf(submenu, title)) return found;
            continue;
        }
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        if (windows_text::utf8(text) == title) return GetMenuItemID(menu, i);
    }
    return 0;
}

// The members are built in the order they stand and destroyed in reverse. The model needs the
// settings, the feed needs the loop, and the controller and the popover need the model, so moving
// a declaration can hand out a reference to something not yet built.
class MenusTest : public ::testing::Test {
protected:
    VirtualMainLoop loop;
    SettingsStore defaults;
    MeterModel model{defaults, MeterTextWidths{33, 4.7, 9.1}};
    std::shared_ptr<MeterFeed> feed = MeterFeed::create(loop);
    ViewerOpacityControl opacity{model};
    // The callbacks read these flags whenever they are called, so a test changes what a menu sees
    // by assigning them. Choosing Show Viewer only adds to the log and leaves the flag as it was.
    bool viewer = false;
    bool sharing = false;
    bool trayShown = true;
    std::vector<std::string> log;
    std::shared_ptr<MenuBarController> controller =
        MenuBarController::create(loop, model, feed, defaults, nullptr,
                                  {.isViewerVisible = [this] { return viewer; },
                                   .toggleViewer = [this] { log.emplace_back("toggleViewer"); },
                                   .connectionStatus = [] { return std::string("Receiving Levels"); },
                                   .showConnectionSettings = [this] { log.emplace_back("showConnectionSettings"); },
                                   .isSharingMeters = [this] { return sharing; },
                                   .terminateApplication = [this] { log.emplace_back("quit"); }});
    ViewerContextMenu contextMenu{loop, model, nullptr,
                                  ViewerContextMenu::Callbacks{
                                      .connectionStatus = [] { return std::string("Receiving Levels"); },
                                      .closeViewer = [this] { log.emplace_back("closeViewer"); },
                                      .isStatusItemShown = [this] { return trayShown; },
                                      .isSharingMeters = [this] { return sharing; },
                                  }};
};

// Gives the eight steps from 30 to 100 at depth 1, with a mark on the one that equals `checked`:
// 70 marks the fifth. The labels come from percentText, so the expected rows do not depend on how
// one locale writes a percentage.
std::vector<std::string> opacityRows(int checked) {
    std::vector<std::string> lines;
    for (int percent = 30; percent <= 100; percent += 10) {
        lines.push_back(std::string("1 ") + (percent == checked ? "checked" : "-") + " enabled row " +
                        percentText(percent));
    }
    return lines;
}

// The tray menu's rows, states and marks, as each opening finds them.
TEST_F(MenusTest, TheTrayMenuShowsTheRowsWithTheStatesOfTheMoment) {
    struct Case {
        bool viewer, sharing, pinned, liveMeters;
        double opacity;
    };
    // The second case turns every flag of the first around, so each mark is seen both set and
    // clear, and shows that a newly built menu follows state changed since the last one.
    for (const Case c : {Case{false, false, false, true, 1.0}, Case{true, true, true, false, 0.7}}) {
        viewer = c.viewer;
        sharing = c.sharing;
        model.setPinned(c.pinned);
        model.setViewerOpacity(c.opacity);
        // The controller is only toggled here, so it is first asked whether it already has the
        // wanted value.
        if (controller->showsLiveMeters() != c.liveMeters) controller->toggleLiveMeters();
        auto mark = [](bool on) { return std::string(on ? "checked" : "-"); };
        std::vector<std::string> expected{
            "0 - disabled row Receiving Levels",
            "0 - disabled separator ",
            "0 " + mark(c.viewer) + " enabled row Show Viewer",
            "0 " + mark(c.liveMeters) + " enabled row Show Meters in Menu Bar",
            "0 - disabled separator ",
            "0 " + mark(c.pinned) + " enabled row Always on Top",
            "0 - enabled submenu Viewer Opacity",
        };
        // Adding a half before the cut to int rounds to the nearest percent: 0.7 becomes 70.5 and
        // then 70.
        for (const auto& line : opacityRows(int(c.opacity * 100 + 0.5))) expected.push_back(line);
        expected.insert(expected.end(),
                        {"0 - disabled separator ", "0 " + mark(c.sharing) + " enabled row Share Meters with Mobile",
                         "0 - enabled row Connection Settings\u2026", "0 - enabled row Connection Help",
                         "0 - disabled separator ", "0 - enabled row Quit"});
        PopupMenu menu;
        TrayMenu::build(menu, *controller, opacity);
        EXPECT_EQ(rows(menu.handle()), expected);
    }
}

// A choice runs the controller's action, as the Qt menu's does.
TEST_F(MenusTest, ATrayMenuChoiceReachesTheController) {
    // The last case is the disabled status line, whose choice must leave the log empty.
    const struct {
        std::string title;
        std::vector<std::string> log;
    } cases[] = {
        {"Show Viewer", {"toggleViewer"}},
        {"Connection Settings\u2026", {"showConnectionSettings"}},
        {"Quit", {"quit"}},
        {"Receiving Levels", {}},
    };
    for (const auto& c : cases) {
        log.clear();
        PopupMenu menu;
        TrayMenu::build(menu, *controller, opacity);
        menu.choose(commandOf(menu.handle(), c.title));
        EXPECT_EQ(log, c.log) << c.title;
    }
    // One menu serves three choices here without being built again. Their results show in the
    // controller and the model, not in the log.
    PopupMenu menu;
    TrayMenu::build(menu, *controller, opacity);
    menu.choose(commandOf(menu.handle(), "Show Meters in Menu Bar"));
    EXPECT_FALSE(controller->showsLiveMeters());
    // The choice must also reach the settings, not just the controller's current state.
    EXPECT_EQ(defaults.objectForKey(MenuBarController::showsLiveMetersKey), SettingsValue(false));
    menu.choose(commandOf(menu.handle(), "Always on Top"));
    EXPECT_TRUE(model.pinned().get());
    menu.choose(commandOf(menu.handle(), percentText(60)));
    EXPECT_DOUBLE_EQ(model.viewerOpacity(), 0.6);
}

// The window's menu: the status line, the popover's rows, a submenu per page.
TEST_F(MenusTest, TheWindowMenuShowsThePopoversPagesAsSubmenus) {
    // Five input channels put the mark on "1–5", and hiding the output group gives View Channels
    // one row without a mark.
    model.select(5, ChannelGroup::input);
    model.setVisible(false, ChannelGroup::output);
    // Without a tray icon the window's menu must offer Share Meters and Quit itself, since the
    // tray menu that otherwise holds them is gone.
    for (const bool tray : {true, false}) {
        trayShown = tray;
        const auto content = contextMenu.show({1, 1}, {0, 0, 100, 100}, true, [] {});
        PopupMenu menu;
        WindowMenu::build(menu, *content, opacity);
        const std::vector<std::string> lines = rows(menu.handle());
        std::vector<std::string> heads;
        for (const auto& line : lines) {
            // Searching backwards from position 0 can match only at the start, so this keeps the
            // rows of depth 0 and drops the submenus' rows.
            if (line.rfind("0 ", 0) == 0) heads.push_back(line);
        }
        std::vector<std::string> expected{
            "0 - disabled row Receiving Levels",
            "0 - disabled separator ",
            "0 - enabled submenu Input Channels",
            "0 - enabled submenu Playback Channels",
            "0 - disabled separator ",
            "0 - enabled submenu View Channels",
            "0 - enabled row Always on Top",
            "0 - enabled submenu Viewer Opacity",
            "0 - disabled separator ",
        };
        if (!tray) expected.push_back("0 - enabled row Share Meters with Mobile");
        expected.insert(expected.end(), {"0 - enabled row Connection Settings\u2026", "0 - enabled row Connection Help",
                                         "0 - disabled separator ", "0 - enabled row Close Window"});
        if (!tray) expected.push_back("0 - enabled row Quit");
        EXPECT_EQ(heads, expected) << "tray shown: " << tray;

        // Input's page: 24 counts, 1–5 marked; then the groups shown; then the opacity steps.
        std::vector<std::string> input(lines.begin() + 3, lines.begin() + 27);
        // Three lines come before this page: the status, a separator and the submenu's head. Index
        // n therefore holds the count n + 1, so index 4 is "1–5" and index 23 is "1–24".
        EXPECT_EQ(input[0], "1 - enabled row 1");
        EXPECT_EQ(input[4], "1 checked enabled row 1\u20135");
        EXPECT_EQ(input[23], "1 - enabled row 1\u201324");
        // The head is looked up by its text, so the length of the playback page before it does not
        // matter.
        const auto view = std::find(lines.begin(), lines.end(), "0 - enabled submenu View Channels");
        // This must stop the test, because the next lines step on from the iterator.
        ASSERT_NE(view, lines.end());
        EXPECT_EQ(std::vector<std::string>(view + 1, view + 4),
                  (std::vector<std::string>{"1 checked enabled row Input", "1 checked enabled row Playback",
                                            "1 - enabled row Output"}));
        const auto steps = std::find(lines.begin(), lines.end(), "0 - enabled submenu Viewer Opacity");
        ASSERT_NE(steps, lines.end());
        // Nothing in this test sets the opacity, so the mark is expected on the 100 step.
        EXPECT_EQ(std::vector<std::string>(steps + 1, steps + 9), opacityRows(100));
    }
}

// Choices in the window's menu change what the popover's rows change.
TEST_F(MenusTest, AWindowMenuChoiceDoesWhatThePopoversRowDoes) {
    // Every choice opens the popover and builds the menu anew, as a user would, so each one starts
    // from what the earlier ones changed. The result tells whether the row did anything.
    auto choose = [this](const std::string& title) {
        const auto content = contextMenu.show({1, 1}, {0, 0, 100, 100}, true, [] {});
        PopupMenu menu;
        WindowMenu::build(menu, *content, opacity);
        return menu.choose(commandOf(menu.handle(), title));
    };
    EXPECT_TRUE(choose("1\u20138"));  // Input's page comes first
    EXPECT_EQ(model.count(ChannelGroup::input), 8);
    // Whole titles are compared, so this finds the group's row under View Channels; the group
    // starts visible, and the choice hides it.
    EXPECT_TRUE(choose("Output"));
    EXPECT_FALSE(model.isVisible(ChannelGroup::output));
    EXPECT_TRUE(choose("Always on Top"));
    EXPECT_TRUE(model.pinned().get());
    EXPECT_TRUE(choose(percentText(40)));
    EXPECT_DOUBLE_EQ(model.viewerOpacity(), 0.4);
    EXPECT_TRUE(choose("Close Window"));
    // The log holds this one entry because the choices before it act on the model and call none of
    // the logging callbacks.
    EXPECT_EQ(log, std::vector<std::string>{"closeViewer"});
    // The status line is disabled, so choosing it must report that nothing was done.
    EXPECT_FALSE(choose("Receiving Levels"));
}

TEST(PercentTextTest, FollowsTheLocalesPattern) {
    // The patterns place the sign after the number with a space (0), after it without one (1),
    // before it without one (2) and before it with one (3). The last case repeats pattern 1 with
    // the Arabic percent sign, to show that the sign comes from the argument and is not fixed.
    const struct {
        int pattern;
        std::string sign, expected;
    } cases[] = {{0, "%", "85 %"}, {1, "%", "85%"}, {2, "%", "%85"}, {3, "%", "% 85"}, {1, "\u066a", "85\u066a"}};
    for (const auto& c : cases) EXPECT_EQ(percentText(85, c.pattern, c.sign), c.expected) << c.pattern;
}

TEST(MenuTitleTest, AnAmpersandIsShownNotAMnemonic) {
    // In a Windows menu a single ampersand underlines the next letter and is not shown, so it has
    // to be doubled. The second title has none and must come through unchanged, its ellipsis
    // included.
    EXPECT_EQ(menuTitle("Input & Output"), L"Input && Output");
    EXPECT_EQ(menuTitle("Connection Settings\u2026"), L"Connection Settings\u2026");
}

}  // namespace
}  // namespace peakwell::win32
