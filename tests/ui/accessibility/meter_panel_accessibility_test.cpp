#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/display/accessible_value_announcer.hpp"
#include "core/display/panel_accessible_element.hpp"
#include "core/platform/geometry_text.hpp"
#include "expected_panel.hpp"
#include "screen_reader_session.hpp"

namespace peakwell::testing {
namespace {

// The role a screen reader is told for each kind of panel element.
std::string atspiRole(PanelAccessibleElement::Role role) {
    switch (role) {
        case PanelAccessibleElement::Role::staticText: return "label";
        case PanelAccessibleElement::Role::heading: return "heading";
        case PanelAccessibleElement::Role::scale: return "image";
        case PanelAccessibleElement::Role::strip: return "progress bar";
    }
    return "";
}

struct PanelCase {
    const char* name;
    std::function<void(SettingsStore&)> settings;
    bool stacked;
};

const PanelCase panelCases[] = {
    // Side by side with full readouts: the device name, the scale, the strips.
    {"SideBySide",
     [](SettingsStore& s) {
         s.setInteger("channels.Input", 4);
         s.setObject("meterWindowFrame", rectText(Rect{200, 200, 480, 300}));
     },
     false},
    // Stacked: each group's heading, scale and strips.
    {"Stacked",
     [](SettingsStore& s) {
         s.setInteger("channels.Input", 3);
         s.setInteger("channels.Playback", 2);
         s.setInteger("channels.Output", 2);
         s.setObject("meterWindowFrame", rectText(Rect{100, 40, 900, 760}));
     },
     true},
};

class MeterPanelAccessibility : public ::testing::TestWithParam<PanelCase> {};

// Every strip, the scale, the headings and the device name reach the bus
// with the texts the core gives them for the mixer's levels, in reading
// order, where the panel draws them; decorations do not.
TEST_P(MeterPanelAccessibility, ReadsEveryElementWithTheMixersLevels) {
    const PanelCase& panelCase = GetParam();
    ScreenReaderSession reader({.settings = panelCase.settings});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    ExpectedPanel expected([&](SettingsStore& s) { reader.session().fillSettings(s); }, reader.session().screen());

    const auto geometry = reader.session().windowGeometry();
    ASSERT_TRUE(geometry);
    const MeterPanelPicture picture =
        expected.picture({static_cast<double>(geometry->width), static_cast<double>(geometry->height)});
    ASSERT_EQ(picture.stacked, panelCase.stacked);
    const std::vector<PanelAccessibleElement> elements = PanelAccessibleElement::of(picture);
    ASSERT_FALSE(elements.empty());

    // The panel: the parent of the first strip. Its children once every
    // fader answer has arrived.
    std::vector<AccessibleNode> children;
    const auto matches = [&](const AccessibleTree& tree) {
        const auto strip = tree.shownNamed("Input channel 1", "progress bar");
        if (!strip) return false;
        const auto panel = parentOf(tree, *strip);
        if (!panel) return false;
        children = childrenOf(tree, *panel);
        if (children.size() != elements.size()) return false;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (children[i].description != elements[i].value) return false;
        }
        return true;
    };
    reader.readUntil(matches);
    ScreenReaderSession::print(std::string("meter panel, ") + panelCase.name, children);

    ASSERT_EQ(children.size(), elements.size()) << "one element per strip, scale, heading and name, nothing else";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(elements[i].key);
        EXPECT_EQ(children[i].role, atspiRole(elements[i].role));
        EXPECT_EQ(children[i].name, elements[i].name);
        EXPECT_EQ(children[i].description, elements[i].value);
        EXPECT_TRUE(children[i].has("showing"));
        // Where the panel draws it (the window's content is the panel).
        ASSERT_TRUE(children[i].rect);
        EXPECT_NEAR(children[i].rect->x, geometry->x + elements[i].frame.x, 1);
        EXPECT_NEAR(children[i].rect->y, geometry->y + elements[i].frame.y, 1);
        EXPECT_NEAR(children[i].rect->width, elements[i].frame.width, 1.5);
        EXPECT_NEAR(children[i].rect->height, elements[i].frame.height, 1.5);
    }
    // The texts themselves, as a listener hears them.
    const auto named = [&](const std::string& name) {
        for (const auto& child : children) {
            if (child.name == name) return child.description;
        }
        return std::string("(missing)");
    };
    EXPECT_EQ(named("Input channel 1"), "-1.0 dBFS, fader +0.0 dB");
    EXPECT_EQ(named("Playback channel 2"), "-22.0 dBFS, fader -1.5 dB");
    EXPECT_EQ(named("Shared dBFS scale"), "");
    EXPECT_EQ(named(MeterWindowSession::deviceName), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, MeterPanelAccessibility, ::testing::ValuesIn(panelCases),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

// With every group hidden the panel holds only the "View Channels" button,
// which a screen reader finds as a button.
TEST(MeterPanelWithoutGroupsAccessibility, OnlyTheViewChannelsButtonIsThere) {
    ScreenReaderSession reader(
        {.settings = [](SettingsStore& s) { s.setObject("visibleChannelGroups", std::vector<std::string>{}); }});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    const AccessibleTree tree =
        reader.readUntil([](const AccessibleTree& t) { return t.shownNamed("View Channels").has_value(); });
    const auto button = tree.shownNamed("View Channels");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role, "push button");
    const auto panel = parentOf(tree, *button);
    ASSERT_TRUE(panel);
    const auto children = childrenOf(tree, *panel);
    ASSERT_EQ(children.size(), 1u) << "no strips, no scale: only the button";
    ScreenReaderSession::print("meter panel without groups", children);
}

// Moving levels are announced as description changes, for each strip no
// more often than the announcer's interval allows.
TEST(MeterPanelAccessibilityChanges, MovingLevelsAreAnnouncedAFewTimesASecond) {
    ScreenReaderSession reader(
        {.settings = [](SettingsStore& s) { s.setInteger("channels.Input", 4); }, .movingLevels = true});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    reader.readUntil([](const AccessibleTree& tree) { return tree.shownNamed("Input channel 1").has_value(); });

    constexpr double seconds = 4;
    const auto heard = reader.listenToDescriptions(seconds);
    std::map<std::string, std::vector<std::string>> byStrip;
    for (const auto& [name, description] : heard) byStrip[name].push_back(description);

    const auto& input = byStrip["Input channel 1"];
    // The levels move all the time: at least one announcement a second...
    EXPECT_GE(input.size(), static_cast<std::size_t>(seconds) - 1);
    // ... and never more than one per interval (plus the first at once).
    EXPECT_LE(input.size(), static_cast<std::size_t>(seconds / AccessibleValueAnnouncer::interval) + 1);
    // The event names the element, not its value: a reader reads the value
    // when it gets to the event, so one that falls behind reads the same
    // newest value twice. That only changed values are announced is the
    // announcer's rule, tested in the core; here the values heard move.
    EXPECT_GE(std::set<std::string>(input.begin(), input.end()).size(), 2u) << "the levels' movement went unheard";
    for (const auto& description : input) EXPECT_NE(description.find(" dBFS"), std::string::npos) << description;
    std::cout << "[ heard    ] Input channel 1 over " << seconds << " s: " << input.size() << " changes\n";
}

}  // namespace
}  // namespace peakwell::testing
