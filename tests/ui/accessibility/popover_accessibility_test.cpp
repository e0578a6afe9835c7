#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/meters/meter_model.hpp"
#include "core/platform/geometry_text.hpp"
#include "screen_reader_session.hpp"

namespace peakwell::testing {
namespace {

void fourInputs(SettingsStore& s) {
    s.setInteger("channels.Input", 4);
    s.setObject("meterWindowFrame", rectText(Rect{200, 200, 480, 300}));
}

// Opens the context popover with a right click on the first input strip;
// answers the tree once its rows are on the bus.
AccessibleTree openPopover(const ScreenReaderSession& reader) {
    AccessibleTree panel =
        reader.readUntil([](const AccessibleTree& tree) { return tree.shownNamed("Input channel 1").has_value(); });
    const auto strip = panel.shownNamed("Input channel 1");
    EXPECT_TRUE(strip && strip->rect) << "no strip to click";
    if (!strip || !strip->rect) return panel;
    reader.desktop().movePointer(strip->rect->x + strip->rect->width / 2, strip->rect->y + strip->rect->height / 2);
    reader.desktop().click(1, 3);
    AccessibleTree tree = reader.readUntil([](const AccessibleTree& t) {
        return t.shownNamed("Always on Top").has_value() && t.shownNamed("1–4").has_value();
    });
    // Off the rows, so no hover opens another page meanwhile.
    reader.desktop().movePointer(0, 0);
    return tree;
}

// Opens the context popover from the keyboard: the meter window has the
// focus, and the context-menu key (or Shift+F10) opens it at its middle.
AccessibleTree openPopoverFromKeyboard(const ScreenReaderSession& reader, const std::string& key) {
    const auto window = reader.session().window();
    EXPECT_TRUE(window);
    if (window) reader.desktop().focus(*window);
    EXPECT_TRUE(reader.desktop().key(key));
    // The keyboard starts from the row of the page shown.
    AccessibleTree tree = reader.readUntil([](const AccessibleTree& t) {
        const auto focus = t.focused();
        return t.shownNamed("Always on Top").has_value() && focus && focus->has("selected");
    });
    const auto focus = tree.focused();
    EXPECT_TRUE(focus && focus->role == "push button" && focus->has("selected"))
        << "the focus after " << key << " is on " << (focus ? focus->spoken() : std::string("nothing"));
    return tree;
}

// Presses Tab until `name` has the focus (at most `limit` times).
AccessibleTree tabTo(const ScreenReaderSession& reader, const std::string& name, int limit = 12) {
    AccessibleTree tree = reader.readUntil([](const AccessibleTree& t) { return t.focused().has_value(); });
    for (int i = 0; i < limit; ++i) {
        const auto before = tree.focused();
        EXPECT_TRUE(reader.desktop().key("Tab"));
        // Until the focus has moved, so no key is pressed ahead of the tree.
        tree = reader.readUntil([&](const AccessibleTree& t) {
            const auto focus = t.focused();
            return focus && (!before || focus->path != before->path);
        });
        const auto focus = tree.focused();
        if (focus && focus->name == name) return tree;
    }
    ADD_FAILURE() << "Tab never reached " << name;
    return tree;
}

// The rows of the popover, as a listener hears them.
struct RowCase {
    const char* name;
    const char* description;  // "Checked" or "Unchecked" on rows that can be checked
    bool checked;
    bool selected;
};

TEST(PopoverAccessibility, RowsReadTheirTitlesCheckedStatesAndTheShownPage) {
    ScreenReaderSession reader({.settings = fourInputs});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    const AccessibleTree tree = openPopover(reader);

    const RowCase rows[] = {
        // The left column: the page of the clicked group is the selected row.
        {"Input Channels", "", false, true},
        {"Playback Channels", "", false, false},
        {"Output Channels", "", false, false},
        {"View Channels", "", false, false},
        {"Always on Top", "Unchecked", false, false},
        {"Viewer Opacity", "", false, false},
        {"Connection Settings…", "", false, false},
        {"Connection Help", "", false, false},
        {"Close Window", "", false, false},
        // The input page: four channels chosen.
        {"1", "Unchecked", false, false},
        {"1–2", "Unchecked", false, false},
        {"1–3", "Unchecked", false, false},
        {"1–4", "Checked", true, false},
        {"1–5", "Unchecked", false, false},
    };
    for (const RowCase& row : rows) {
        SCOPED_TRACE(row.name);
        const auto node = tree.shownNamed(row.name, "push button");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->description, row.description);
        EXPECT_EQ(node->has("checked"), row.checked);
        EXPECT_EQ(node->has("selected"), row.selected);
    }

    // The left column holds its rows and nothing else: the dividers between
    // them are only seen, and the check marks and chevrons are painted.
    const auto first = tree.shownNamed("Input Channels");
    ASSERT_TRUE(first);
    const auto column = parentOf(tree, *first);
    ASSERT_TRUE(column);
    std::vector<std::string> names;
    for (const auto& child : childrenOf(tree, *column)) names.push_back(child.name);
    // No tray runs here: the rows only the tray menu has are in the popover too.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Input Channels", "Playback Channels", "Output Channels", "View Channels",
                                        "Always on Top", "Viewer Opacity", "Share Meters with Mobile",
                                        "Connection Settings…", "Connection Help", "Close Window", "Quit"}));
    for (const auto& row : childrenOf(tree, *first)) ADD_FAILURE() << "a row has a part of its own: " << row.spoken();

    // For the record: the popover as read from its window down.
    if (const auto window = parentOf(tree, *column)) {
        std::vector<AccessibleNode> heard;
        for (const auto& node : tree.below(*window)) {
            if (node.has("showing") && (!node.name.empty() || !node.description.empty())) heard.push_back(node);
        }
        ScreenReaderSession::print("context popover", heard);
    }
}

// Without a mouse: Tab walks the rows top to bottom, then the page; Return
// chooses the focused row; Escape closes the popover.
TEST(PopoverKeyboard, TabWalksTheRowsAndReturnChoosesAChannelCount) {
    ScreenReaderSession reader({.settings = fourInputs});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    openPopover(reader);

    const char* order[] = {"Input Channels",
                           "Playback Channels",
                           "Output Channels",
                           "View Channels",
                           "Always on Top",
                           "Viewer Opacity",
                           "Share Meters with Mobile",  // no tray runs here: its rows are in the popover
                           "Connection Settings…",
                           "Connection Help",
                           "Close Window",
                           "Quit",
                           "1",
                           "1–2"};
    // Each step moves the focus and its ring (the popover itself has the
    // focus first, and no ring).
    AccessibleTree tree;
    std::optional<AccessibleNode> previous;
    int step = 0;
    for (const char* name : order) {
        tree = reader.keyThenVisibleFocus("Tab", name, previous, "popover-focus-" + std::to_string(step++));
        previous = tree.focused();
    }
    // Down and Up move as Tab and Shift+Tab do.
    tree = reader.keyThenVisibleFocus("Down", "1–3", previous, "popover-focus-down");
    reader.keyThenVisibleFocus("Up", "1–2", tree.focused(), "popover-focus-up");

    EXPECT_TRUE(reader.desktop().key("Return"));
    const AccessibleTree closed = reader.readUntil([](const AccessibleTree& t) {
        return !t.shownNamed("Always on Top").has_value() && !t.shownNamed("Input channel 3").has_value() &&
               t.shownNamed("Input channel 2").has_value();
    });
    EXPECT_FALSE(closed.shownNamed("Always on Top")) << "the popover closes after a channel count is chosen";
    EXPECT_FALSE(closed.shownNamed("Input channel 3")) << "two input channels show";
    EXPECT_EQ(reader.session().savedSettings().integerForKey("channels.Input"), 2);

    // The keyboard opens the popover too; Space opens the opacity page from
    // its row; Escape closes the popover.
    ASSERT_TRUE(openPopoverFromKeyboard(reader, "shift+F10").shownNamed("Always on Top"));
    tabTo(reader, "Viewer Opacity");
    EXPECT_TRUE(reader.desktop().key("space"));
    // The left column first, then the page that opened.
    for (const char* name :
         {"Share Meters with Mobile", "Connection Settings…", "Connection Help", "Close Window", "Quit"}) {
        tree = reader.keyThenFocus("Tab", name);
    }
    tree = reader.keyThenVisibleFocus("Tab", "Viewer Opacity", tree.focused(), "popover-focus-slider");
    const auto slider = tree.focused();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->role, "slider");
    reader.keyThenVisibleFocus("Tab", "Reset to 100%", slider, "popover-focus-reset");
    EXPECT_TRUE(reader.desktop().key("Escape"));
    const AccessibleTree gone =
        reader.readUntil([](const AccessibleTree& t) { return !t.shownNamed("Always on Top").has_value(); });
    EXPECT_FALSE(gone.shownNamed("Always on Top")) << "Escape closes the popover";
    // The context-menu key opens it as well.
    EXPECT_TRUE(openPopoverFromKeyboard(reader, "Menu").shownNamed("Always on Top"));
}

// The opacity slider is named "Viewer Opacity" and tells its value as the
// percentage written the way the user's locale writes it.
struct LocaleCase {
    const char* name;
    const char* locale;
    const char* full;     // 100 %
    const char* lessOne;  // 99 %
};

class OpacityAccessibility : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(OpacityAccessibility, SliderReadsItsLabelAndThePercentInTheUsersLocale) {
    const LocaleCase& localeCase = GetParam();
    ScreenReaderSession reader(
        {.settings = fourInputs,
         .environment = {std::string("LANG=") + localeCase.locale, std::string("LC_ALL=") + localeCase.locale}});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    openPopover(reader);
    for (const char* name : {"Input Channels", "Playback Channels", "Output Channels", "View Channels", "Always on Top",
                             "Viewer Opacity"}) {
        reader.keyThenFocus("Tab", name);
    }
    EXPECT_TRUE(reader.desktop().key("Return"));
    for (const char* name :
         {"Share Meters with Mobile", "Connection Settings…", "Connection Help", "Close Window", "Quit"})
        reader.keyThenFocus("Tab", name);
    AccessibleTree tree = reader.keyThenFocus("Tab", "Viewer Opacity");
    auto slider = tree.focused();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->role, "slider");
    EXPECT_EQ(slider->description, localeCase.full);
    EXPECT_EQ(slider->value, 100);
    // The control reads top to bottom as it shows: its title and value,
    // the slider, the lower end and the reset button.
    if (const auto control = parentOf(tree, *slider)) {
        std::vector<AccessibleNode> parts = childrenOf(tree, *control);
        parts.erase(
            std::remove_if(parts.begin(), parts.end(), [](const AccessibleNode& node) { return !node.has("showing"); }),
            parts.end());
        std::vector<std::string> names;
        names.reserve(parts.size());
        for (const auto& part : parts) names.push_back(part.name);
        EXPECT_EQ(names, (std::vector<std::string>{"Viewer Opacity", localeCase.full, "Viewer Opacity", "30%",
                                                   "Reset to 100%"}));
        ScreenReaderSession::print(std::string("opacity page, ") + localeCase.locale, parts);
    }

    EXPECT_TRUE(reader.desktop().key("Left"));
    tree = reader.readUntil([&](const AccessibleTree& t) {
        const auto focus = t.focused();
        return focus && focus->description == localeCase.lessOne;
    });
    slider = tree.focused();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->description, localeCase.lessOne);
    EXPECT_EQ(slider->value, 99);
    // The title beside it shows the same text.
    EXPECT_TRUE(tree.shownNamed(localeCase.lessOne, "label")) << "the title's percentage";
    ScreenReaderSession::print(std::string("opacity slider, ") + localeCase.locale, {*slider});
}

INSTANTIATE_TEST_SUITE_P(Locales, OpacityAccessibility,
                         ::testing::Values(LocaleCase{"English", "en_US.UTF-8", "100%", "99%"},
                                           LocaleCase{"French", "fr_FR.UTF-8", "100\u00a0%", "99\u00a0%"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace peakwell::testing
