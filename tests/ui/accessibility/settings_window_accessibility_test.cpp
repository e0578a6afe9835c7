#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connection/connection_help_language.hpp"
#include "core/platform/geometry_text.hpp"
#include "screen_reader_session.hpp"
#include "support/loopback_udp_socket.hpp"

namespace peakwell::testing {
namespace {

// Types digits and dots as key presses, one key at a time.
void typeText(const XDesktop& desktop, const std::string& text) {
    for (const char c : text) {
        EXPECT_TRUE(desktop.key(c == '.' ? std::string("period") : std::string(1, c))) << c;
    }
}

// Replaces the focused field's text.
void retype(const XDesktop& desktop, const std::string& text) {
    EXPECT_TRUE(desktop.key("ctrl+a"));
    typeText(desktop, text);
}

// Opens the connection settings from the meter window with Ctrl+, and
// answers the tree once the first field has the focus.
AccessibleTree openSettings(ScreenReaderSession& reader) {
    const auto window = reader.session().window();
    EXPECT_TRUE(window);
    if (window) reader.desktop().focus(*window);
    EXPECT_TRUE(reader.desktop().key("ctrl+comma"));
    return reader.readFocusOn("TotalMix host");
}

const std::string statusPrefix = "Connection status, ";

// The whole settings page without a mouse: the fields top to bottom, the
// status line following the typing, Return applying, Escape closing.
TEST(SettingsWindowKeyboard, FillsTheFieldsAndAppliesWithoutAMouse) {
    ScreenReaderSession reader({});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    AccessibleTree tree = openSettings(reader);
    const SettingsStore before = reader.session().savedSettings();
    const std::string mixerPort = before.stringForKey("totalMixSendPort").value_or("");
    ASSERT_FALSE(mixerPort.empty());

    const auto field = tree.focused();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->role, "text");
    reader.screenshotAround(*field, "settings-focus-host");
    EXPECT_GE(reader.focusRingPixels(*field, 40), 40) << "the first field shows its focus";
    retype(reader.desktop(), "127.0.0.1");

    // The receive port: the mixer's own port is refused, and the status
    // line says why, as it shows it.
    tree = reader.keyThenVisibleFocus("Tab", "Viewer receive port", field, "settings-focus-receive-port");
    retype(reader.desktop(), mixerPort);
    const std::string refused = statusPrefix + "Use different ports for the viewer and TotalMix FX on this computer.";
    tree = reader.readUntil([&](const AccessibleTree& t) { return t.shownNamed(refused, "label").has_value(); });
    EXPECT_TRUE(tree.shownNamed(refused, "label")) << "the status line's name while the ports clash";
    const auto refusedApply = tree.shownNamed("Apply", "push button");
    ASSERT_TRUE(refusedApply);
    EXPECT_FALSE(refusedApply->has("enabled")) << "Apply is off while the input is refused";

    const std::uint16_t newPort = freeUdpPort();
    retype(reader.desktop(), std::to_string(newPort));
    tree = reader.readUntil([&](const AccessibleTree& t) {
        const auto apply = t.shownNamed("Apply", "push button");
        return apply && apply->has("enabled");
    });
    const auto status = tree.shown(
        [&](const AccessibleNode& node) { return node.role == "label" && node.name.rfind(statusPrefix, 0) == 0; });
    ASSERT_EQ(status.size(), 1u) << "one status line";
    EXPECT_NE(status.front().name, refused);

    tree = reader.keyThenVisibleFocus("Tab", "TotalMix incoming port", std::nullopt, "settings-focus-incoming-port");
    tree = reader.keyThenVisibleFocus("Tab", "Input / Playback fader submix", tree.focused(), "settings-focus-submix");
    retype(reader.desktop(), "2");

    // On past the samples to the buttons, then back; the ring shows where
    // the focus is (Apply, the default button, has a frame of its own).
    const auto copy = tree.shownNamed("Copy OSC messages", "push button");
    if (copy) {
        tree = reader.keyThenVisibleFocus("Tab", "Copy OSC messages", std::nullopt, "settings-focus-copy");
        tree = reader.keyThenFocus("Tab", "OSC message samples");
    }
    tree = reader.keyThenVisibleFocus("Tab", "Connection Help", std::nullopt, "settings-focus-help");
    tree = reader.keyThenVisibleFocus("Tab", "Done", tree.focused(), "settings-focus-done");
    tree = reader.keyThenVisibleFocus("Tab", "Apply", tree.focused(), "settings-focus-apply");
    reader.keyThenVisibleFocus("shift+Tab", "Done", tree.focused(), "settings-focus-done-again");

    // Return applies from anywhere on the page.
    EXPECT_TRUE(reader.desktop().key("Return"));
    EXPECT_TRUE(waitUntil(
        [&] {
            const SettingsStore saved = reader.session().savedSettings();
            return saved.stringForKey("totalMixListenPort") == std::to_string(newPort) &&
                   saved.integerForKey("totalMixFaderSubmix") == 1;
        },
        std::chrono::seconds(10)))
        << "the typed port and submix 2 are stored";
    tree = reader.readUntil([](const AccessibleTree& t) { return t.shownNamed("Restart Receiver").has_value(); });
    EXPECT_TRUE(tree.shownNamed("Restart Receiver", "push button"));

    EXPECT_TRUE(reader.desktop().key("Escape"));
    tree = reader.readUntil([](const AccessibleTree& t) { return !t.shownNamed("TotalMix host").has_value(); });
    EXPECT_FALSE(tree.shownNamed("TotalMix host")) << "Escape closes the window";
}

// What the settings page and the help page tell a screen reader.
TEST(SettingsWindowAccessibility, PagesReadTheirLabelsAndHideTheStepNumbers) {
    ScreenReaderSession reader({});
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(reader.session().launch());
    AccessibleTree tree = openSettings(reader);
    // Samples arrive with the mixer's messages.
    tree = reader.readUntil([](const AccessibleTree& t) { return t.shownNamed("Copy OSC messages").has_value(); });

    for (const char* name :
         {"TotalMix host", "Viewer receive port", "TotalMix incoming port", "Input / Playback fader submix"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(tree.shownNamed(name, "text"));
    }
    const auto copy = tree.shownNamed("Copy OSC messages", "push button");
    EXPECT_TRUE(copy) << "the Copy button's name";
    const auto status = tree.shown(
        [&](const AccessibleNode& node) { return node.role == "label" && node.name.rfind(statusPrefix, 0) == 0; });
    EXPECT_EQ(status.size(), 1u);

    const auto field = tree.focused();
    ASSERT_TRUE(field);
    const auto page = parentOf(tree, *field);
    if (page) {
        std::vector<AccessibleNode> heard;
        for (const auto& node : tree.below(*page)) {
            if (node.has("showing") && (!node.name.empty() || !node.description.empty())) heard.push_back(node);
        }
        ScreenReaderSession::print("connection settings", heard);
    }

    // The help page, from its button.
    const char* order[] = {"Viewer receive port", "TotalMix incoming port", "Input / Playback fader submix",
                           "Copy OSC messages",   "OSC message samples",    "Connection Help"};
    for (const char* name : order) reader.keyThenFocus("Tab", name);
    ASSERT_TRUE(reader.desktop().key("space"));
    const ConnectionHelpCopy& english =
        connection_help_language::copy(ConnectionHelpLanguage::english, host_platform::current);
    tree = reader.readUntil([&](const AccessibleTree& t) { return t.shownNamed(english.steps[0]).has_value(); });
    // Qt names a pop-up picker by its current item; its label labels it.
    const auto picker = tree.shownNamed(
        std::string(connection_help_language::nativeName(ConnectionHelpLanguage::english)), "combo box");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->labelledBy, std::vector<std::string>{english.languageLabel}) << "the language picker's label";
    for (const auto& step : english.steps) EXPECT_TRUE(tree.shownNamed(step, "label")) << step;
    // The help page opens with "Done" focused; back past the settings
    // button and the help text (which scrolls with the keys) to the picker.
    reader.keyThenFocus("shift+Tab", english.settingsButton);
    reader.keyThenFocus("shift+Tab", english.title);
    const AccessibleTree onPicker = reader.keyThenFocus("shift+Tab", picker->name);
    if (const auto focus = onPicker.focused()) reader.screenshotAround(*focus, "help-focus-picker");
    for (const char* number : {"1.", "2.", "3."}) {
        EXPECT_FALSE(tree.shownNamed(number)) << "the step number " << number << " is only seen";
    }
    const auto step = tree.shownNamed(english.steps[0]);
    ASSERT_TRUE(step);
    if (const auto text = parentOf(tree, *step)) {
        std::vector<AccessibleNode> heard;
        for (const auto& node : tree.nodes()) {
            if (node.has("showing") && !node.name.empty() && node.path.size() >= 2 &&
                std::equal(text->path.begin(), text->path.begin() + 2, node.path.begin())) {
                heard.push_back(node);
            }
        }
        ScreenReaderSession::print("connection help", heard);
    }
}

}  // namespace
}  // namespace peakwell::testing
