/*
 * Drives ConnectionSettingsController through its public calls and checks which drafts,
 * preferences, stored values, messages and window requests result. Text goes from the store into
 * preferences at construction, from preferences into the drafts when the settings page is shown,
 * and back through validation to the store and the change handler on apply. The fixture supplies a
 * store, a fake window and recording callbacks, so a test reads effects from those as well as from
 * the controller. Building a second controller on the same store stands for a relaunch. Order
 * matters in many tests: a draft typed before a showing that refills is lost.
 */
#include "core/connection/connection_settings_controller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peakwell {
namespace {

using Controller = ConnectionSettingsController;
using Page = Controller::Page;
using Language = ConnectionHelpLanguage;

// What the toolkit's window was asked to do.
struct WindowRecord {
    int created = 0;
    bool visible = false;
    std::string title;
    Size contentSize;
    // Counts calls rather than holding a flag, so a test can tell a repeated showing from a window
    // that was simply left visible.
    int broughtToFront = 0;
};

// Writes each request through to a WindowRecord shared with the test, because the controller owns
// the window itself and the test needs somewhere of its own to look.
class FakeWindow : public ConnectionSettingsWindow {
public:
    explicit FakeWindow(std::shared_ptr<WindowRecord> record) : record_(std::move(record)) {}
    bool isVisible() const override { return record_->visible; }
    void setTitle(const std::string& title) override { record_->title = title; }
    void setContentSize(Size size) override { record_->contentSize = size; }
    // In this fake, bringing to the front is the one call that makes the window visible, so a
    // controller that shows its window must go through here.
    void bringToFront() override {
        record_->visible = true;
        ++record_->broughtToFront;
    }
    // Clears visibility and leaves the title, the size and the counts alone, so counting carries
    // on across a hide and a later showing.
    void hide() override { record_->visible = false; }

private:
    // Shared ownership keeps the record readable from the test whether or not the window still
    // exists.
    std::shared_ptr<WindowRecord> record_;
};

// Holds what a controller reads from and reports to. The callbacks made here capture the fixture,
// so a controller must not outlive it; the tests keep theirs as locals of the test body, which end
// first.
class ConnectionSettingsControllerTest : public ::testing::Test {
protected:
    // May be called several times in one test: each controller gets the same store, window record
    // and result lists. With no preferred languages, the help language falls back to English.
    std::unique_ptr<Controller> make(std::vector<std::string> preferredLanguages = {},
                                     HostPlatform platform = HostPlatform::macOS) {
        Controller::Environment environment;
        environment.preferredLanguages = std::move(preferredLanguages);
        environment.platform = platform;
        // The capture copies the shared pointer, so each window made by this factory reports into
        // the fixture's one record. Counting happens here, in the factory, which is how a test
        // notices a second window being built.
        environment.makeWindow = [record = window](Controller&) {
            ++record->created;
            return std::make_unique<FakeWindow>(record);
        };
        environment.copyToClipboard = [this](const std::string& text) { clipboard.push_back(text); };
        return std::make_unique<Controller>(
            store, [this](const ConnectionPreferences& preferences) { changes.push_back(preferences); },
            std::move(environment));
    }

    // Sets the four drafts to raw text, untrimmed and unparsed, as a user would leave them. The
    // submix is the channel number as displayed, counted from 1, while the preferences count from
    // 0.
    static void type(Controller& controller, const std::string& host, const std::string& listen,
                     const std::string& send, const std::string& submix) {
        controller.hostDraft.set(host);
        controller.listenPortDraft.set(listen);
        controller.sendPortDraft.set(send);
        controller.faderSubmixDraft.set(submix);
    }

    // Starts empty for each test, since the framework builds a new fixture every time. Controllers
    // write to this very object, so a test can inspect it right after an apply.
    SettingsStore store;
    // Gains one entry each time an apply hands preferences on, including an apply that changes
    // nothing.
    std::vector<ConnectionPreferences> changes;
    std::vector<std::string> clipboard;
    std::shared_ptr<WindowRecord> window = std::make_shared<WindowRecord>();
};

// Preferences carry their defaults from construction on, but the host and port drafts stay empty
// until the settings page is first shown.
TEST_F(ConnectionSettingsControllerTest, FirstLaunch) {
    const auto controller = make();
    // The values are the receive port, the mixer's incoming port, the submix counted from 0 and
    // the host. Submix 0 therefore appears as "1" in the draft below.
    EXPECT_EQ(*controller->preferences(), (ConnectionPreferences{9001, 7001, 0, "127.0.0.1"}));
    EXPECT_EQ(*controller->statusMessage(), "Opening OSC Port");
    EXPECT_EQ(*controller->diagnosticsMessage(), "");
    EXPECT_EQ(*controller->page(), Page::help);
    EXPECT_EQ(*controller->hostDraft, "");
    EXPECT_EQ(*controller->listenPortDraft, "");
    EXPECT_EQ(*controller->sendPortDraft, "");
    EXPECT_EQ(*controller->faderSubmixDraft, "1");
    // The window is created at the first showing, not at construction.
    EXPECT_EQ(controller->window(), nullptr);

    controller->showSettings();
    EXPECT_EQ(*controller->hostDraft, "127.0.0.1");
    EXPECT_EQ(*controller->listenPortDraft, "9001");
    EXPECT_EQ(*controller->sendPortDraft, "7001");
    EXPECT_EQ(*controller->faderSubmixDraft, "1");
    // Parsing the refilled texts gives back the same preferences, so the pending change reported
    // next cannot come from a differing value.
    EXPECT_EQ(controller->draft(), *controller->preferences());
    // Nothing is stored yet, so the first apply writes.
    EXPECT_TRUE(controller->hasChanges());
    EXPECT_EQ(controller->applyButtonTitle(), "Apply");
    EXPECT_TRUE(controller->applyButtonEnabled());
    EXPECT_EQ(controller->validationMessage(), std::nullopt);
    EXPECT_EQ(controller->statusLine(), "Opening OSC Port");
    EXPECT_EQ(controller->statusAccessibilityLabel(), "Connection status, Opening OSC Port");
    EXPECT_EQ(window->contentSize, (Size{476, 510}));
    EXPECT_EQ(window->title, "Connection Settings");
}

// Checks how stored values become preferences. A missing receive port means 9001. A missing
// incoming port means 7001 only if the receive port is missing too; otherwise it means no port.
// Text that is present but not a valid port gives no port rather than the default.
TEST_F(ConnectionSettingsControllerTest, LoadRules) {
    struct Stored {
        // An empty optional leaves the key out of the store, which loads differently from a key
        // holding an empty string.
        std::optional<SettingsValue> listen, send, submix, host;
    };
    struct Case {
        const char* name;
        Stored stored;
        ConnectionPreferences expected;
    };
    using S = std::string;
    using I = std::int64_t;
    // Port text is trimmed and may carry a plus sign: " 9200 " gives 9200 and "+7005" gives 7005.
    // The submix is clamped to 0 through 23, so -5 becomes 0 and 99 becomes 23. The host is
    // neither trimmed nor checked on loading, so its spaces and newline survive.
    const Case cases[] = {
        {"only the receive port", {S("9100"), {}, {}, {}}, {9100, std::nullopt, 0, "127.0.0.1"}},
        {"only the incoming port", {{}, S("7002"), {}, {}}, {9001, 7002, 0, "127.0.0.1"}},
        {"empty incoming port", {S("9001"), S(""), {}, {}}, {9001, std::nullopt, 0, "127.0.0.1"}},
        {"both ports", {S(" 9200 "), S("+7005"), {}, {}}, {9200, 7005, 0, "127.0.0.1"}},
        {"unparsable ports", {S("0"), S("70000"), {}, {}}, {std::nullopt, std::nullopt, 0, "127.0.0.1"}},
        {"a port stored as a number is no port text", {I(9100), {}, {}, {}}, {9001, 7001, 0, "127.0.0.1"}},
        {"submix below range", {{}, {}, I(-5), {}}, {9001, 7001, 0, "127.0.0.1"}},
        {"submix above range", {{}, {}, I(99), {}}, {9001, 7001, 23, "127.0.0.1"}},
        {"submix in range", {{}, {}, I(7), {}}, {9001, 7001, 7, "127.0.0.1"}},
        {"host kept exactly", {{}, {}, {}, S(" 10.0.0.300 \n")}, {9001, 7001, 0, " 10.0.0.300 \n"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Clears the keys of the previous case; otherwise a port left behind would turn a
        // "missing" case into a stored one.
        store = SettingsStore();
        // Keeps the type of the value: text is stored as text and a number as an integer. The case
        // of a port stored as a number depends on that difference.
        const auto put = [this](const char* key, const std::optional<SettingsValue>& value) {
            if (!value) return;
            if (const auto* text = std::get_if<std::string>(&*value)) store.setObject(key, *text);
            if (const auto* number = std::get_if<std::int64_t>(&*value)) store.setInteger(key, *number);
        };
        put(Controller::listenPortKey, test.stored.listen);
        put(Controller::sendPortKey, test.stored.send);
        put(Controller::faderSubmixKey, test.stored.submix);
        put(Controller::hostKey, test.stored.host);
        // The same load without a controller, as the application's demo mixer reads it.
        EXPECT_EQ(Controller::loadPreferences(store), test.expected);
        const auto controller = make();
        EXPECT_EQ(*controller->preferences(), test.expected);
        // Only the receive port decides the first status; a missing incoming port still lets the
        // port open.
        EXPECT_EQ(*controller->statusMessage(),
                  test.expected.listenPort ? "Opening OSC Port" : "Receive Port Required");
    }
}

// The first rule that fails supplies the message, so cases with several bad fields pin the order:
// host, receive port text, incoming port text, missing receive port, equal ports, submix.
TEST_F(ConnectionSettingsControllerTest, ValidationRulesInOrder) {
    const std::string submixMessage = "Enter an output channel from 1 to 24 for the fader submix.";
    struct Case {
        const char* host;
        const char* listen;
        const char* send;
        const char* submix;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"", "abc", "x", "", "Enter the IPv4 address of the Mac running TotalMix FX."},
        {"localhost", "9001", "7001", "1", "Enter the IPv4 address of the Mac running TotalMix FX."},
        {"0.0.0.0", "9001", "7001", "1", "Enter the IPv4 address of the Mac running TotalMix FX."},
        {"127.0.0.1", "65536", "x", "", "Enter a receive port from 1 to 65535."},
        {"127.0.0.1", "0", "7001", "1", "Enter a receive port from 1 to 65535."},
        {"127.0.0.1", "", "x", "", "Enter a TotalMix incoming port from 1 to 65535."},
        {"127.0.0.1", "", "7001", "", "Enter the outgoing port shown in TotalMix FX."},
        {"127.0.0.1", " \n", "", "1", "Enter the outgoing port shown in TotalMix FX."},
        {"127.0.0.1", "9001", "9001", "", "Use different ports for the viewer and TotalMix FX on this Mac."},
        {" 127.0.0.2 ", "9001", "+09001", "1", "Use different ports for the viewer and TotalMix FX on this Mac."},
        {"192.168.1.20", "9001", "9001", "1", std::nullopt},
        {"127.0.0.1", "9001", "", "", submixMessage},
        {"127.0.0.1", "9001", "7001", "25", submixMessage},
        {"127.0.0.1", "9001", "7001", "0", submixMessage},
        {"127.0.0.1", "9001", "", "24", std::nullopt},
        {" 127.0.0.1\n", "9001", "7001", " 3 ", std::nullopt},
    };
    // One controller serves all the cases because each of them overwrites all four drafts, leaving
    // nothing from the case before.
    const auto controller = make();
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.host) + "|" + test.listen + "|" + test.send + "|" + test.submix);
        type(*controller, test.host, test.listen, test.send, test.submix);
        EXPECT_EQ(controller->validationMessage(), test.expected);
        // The button and the message must agree: enabled exactly when there is no message.
        EXPECT_EQ(controller->applyButtonEnabled(), !test.expected.has_value());
        if (test.expected) {
            // The status line shows the message in place of the status.
            EXPECT_EQ(controller->statusLine(), *test.expected);
            EXPECT_EQ(controller->statusAccessibilityLabel(), "Connection status, " + *test.expected);
        }
    }
}

// The texts that name the computer the program runs on follow the platform
// handed in; the rest of the rules are the same on every platform.
TEST_F(ConnectionSettingsControllerTest, TextsNameThisComputerAsThePlatformDoes) {
    struct Case {
        HostPlatform platform;
        std::string hostHint;
        std::string invalidHost;
        std::string samePorts;
    };
    const Case cases[] = {
        {HostPlatform::macOS, "Use 127.0.0.1 when TotalMix FX runs on this Mac.",
         "Enter the IPv4 address of the Mac running TotalMix FX.",
         "Use different ports for the viewer and TotalMix FX on this Mac."},
        {HostPlatform::windows, "Use 127.0.0.1 when TotalMix FX runs on this PC.",
         "Enter the IPv4 address of the PC running TotalMix FX.",
         "Use different ports for the viewer and TotalMix FX on this PC."},
        // The mixer never runs on a Linux computer: the hint asks for the other one's address.
        {HostPlatform::gnuLinux, "Enter the address of the computer running TotalMix FX.",
         "Enter the IPv4 address of the computer running TotalMix FX.",
         "Use different ports for the viewer and TotalMix FX on this computer."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.hostHint);
        // French is chosen so that the case also shows the hint and the validation messages
        // staying English while the help copy follows the language.
        const auto controller = make({"fr-FR"}, test.platform);
        EXPECT_EQ(controller->hostHint(), test.hostHint);
        type(*controller, "localhost", "9001", "7001", "1");
        EXPECT_EQ(controller->validationMessage(), test.invalidHost);
        type(*controller, "127.0.0.1", "9001", "9001", "1");
        EXPECT_EQ(controller->validationMessage(), test.samePorts);
        EXPECT_EQ(controller->helpCopy(), connection_help_language::copy(Language::french, test.platform));
    }
    // Without these two checks, the comparison in the loop would also pass if the copy ignored the
    // platform altogether.
    EXPECT_NE(connection_help_language::copy(Language::french, HostPlatform::macOS),
              connection_help_language::copy(Language::french, HostPlatform::gnuLinux));
    EXPECT_NE(connection_help_language::copy(Language::french, HostPlatform::windows),
              connection_help_language::copy(Language::french, HostPlatform::gnuLinux));
}

// Reading a draft is lenient and validating it is strict: an empty submix text yields the current
// value in the draft but still blocks applying.
TEST_F(ConnectionSettingsControllerTest, DraftFallsBackToTheCurrentSubmixButValidationRefusesIt) {
    // Stored counted from 0, so 5 is channel 6 on the page. A value other than the default shows
    // that the fallback is the current submix and not 0.
    store.setInteger(Controller::faderSubmixKey, 5);
    const auto controller = make();
    type(*controller, " 192.168.1.20\t", "09100", "", "");
    EXPECT_EQ(controller->draft(), (ConnectionPreferences{9100, std::nullopt, 5, "192.168.1.20"}));
    EXPECT_EQ(controller->validationMessage(), "Enter an output channel from 1 to 24 for the fader submix.");
}

// Each field of the page edits its own part of the preferences and shows
// its own hint (the host's from the platform).
TEST_F(ConnectionSettingsControllerTest, EachFieldEditsItsOwnDraft) {
    using Field = connection_settings_texts::Field;
    // The draft typed into one field; the others keep the defaults.
    struct Case {
        Field field;
        std::string typed;
        std::uint16_t listenPort;
        std::uint16_t sendPort;
        // Counted from 0, unlike the typed text: "3" is expected as 2.
        long faderSubmix;
        std::string host;
        std::string hint;
    };
    const std::vector<Case> cases{
        {Field::host, "10.0.0.7", 9001, 7001, 0, "10.0.0.7", "Use 127.0.0.1 when TotalMix FX runs on this PC."},
        {Field::listenPort, "9100", 9100, 7001, 0, "127.0.0.1", "Match TotalMix FX\u2019s outgoing port."},
        {Field::sendPort, "7100", 9001, 7100, 0, "127.0.0.1",
         "Optional for meters. Used to request fader values from TotalMix FX."},
        {Field::faderSubmix, "3", 9001, 7001, 2, "127.0.0.1",
         "Output channel number. Use the first channel of a stereo output."},
    };
    // A new controller for each case keeps the text typed into one field from showing up as a
    // change in the next.
    for (const Case& c : cases) {
        const auto controller = make({}, HostPlatform::windows);
        // Fills all four drafts from the defaults. Without it the untouched ports would be empty
        // and parse to no port.
        controller->showSettings();
        // The result of the search is dereferenced at once, so a field used in the cases must have
        // an entry in connection_settings_texts::fields.
        const auto& text =
            *std::find_if(connection_settings_texts::fields.begin(), connection_settings_texts::fields.end(),
                          [&c](const auto& field) { return field.field == c.field; });
        controller->fieldDraft(c.field).set(c.typed);
        const ConnectionPreferences draft = controller->draft();
        EXPECT_EQ(draft.listenPort, c.listenPort) << text.name;
        // The draft's port is optional, and an empty optional never equals a number, so a port
        // that failed to parse fails here too.
        EXPECT_EQ(draft.sendPort, c.sendPort) << text.name;
        EXPECT_EQ(draft.faderSubmix, c.faderSubmix) << text.name;
        EXPECT_EQ(draft.totalMixHost, c.host) << text.name;
        EXPECT_EQ(controller->fieldHint(text), c.hint) << text.name;
    }
}

TEST_F(ConnectionSettingsControllerTest, FirstApplyWritesEveryKeyAndThenOnlyRestarts) {
    const auto controller = make();
    int preferenceChanges = 0;
    // The stream delivers the current value on subscribing; dropping it leaves only what is
    // published afterwards to be counted.
    const auto token = controller->preferences().stream().dropFirst().sink(
        [&preferenceChanges](const ConnectionPreferences&) { ++preferenceChanges; });
    controller->showSettings();
    controller->applyDrafts();

    const ConnectionPreferences defaults{9001, 7001, 0, "127.0.0.1"};
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], defaults);
    // The host and both ports are stored as text and the submix as an integer counted from 0.
    // Loading ignores a port stored as a number, so these types have to stay as they are.
    EXPECT_EQ(store.objectForKey(Controller::hostKey), SettingsValue(std::string("127.0.0.1")));
    EXPECT_EQ(store.objectForKey(Controller::listenPortKey), SettingsValue(std::string("9001")));
    EXPECT_EQ(store.objectForKey(Controller::sendPortKey), SettingsValue(std::string("7001")));
    EXPECT_EQ(store.objectForKey(Controller::faderSubmixKey), SettingsValue(std::int64_t{0}));
    // The first apply publishes even though the preferences equal the earlier defaults: it is the
    // missing stored values that count as a change. The second apply, below, leaves this count at
    // 1.
    EXPECT_EQ(preferenceChanges, 1);
    EXPECT_FALSE(controller->hasChanges());
    EXPECT_EQ(controller->applyButtonTitle(), "Restart Receiver");

    // Unchanged drafts write nothing (a value put there behind the
    // controller's back survives) and still hand the preferences on once.
    store.setObject(Controller::hostKey, std::string("marker"));
    controller->applyDrafts();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], defaults);
    EXPECT_EQ(store.stringForKey(Controller::hostKey), "marker");
    EXPECT_EQ(preferenceChanges, 1);
}

TEST_F(ConnectionSettingsControllerTest, ApplyStoresTheDraftsInTheirStoredForms) {
    const auto controller = make();
    controller->showSettings();
    // Each text is normalised before storing: the host loses its spaces, "+09100" becomes "9100",
    // a blank incoming port becomes an empty string, and channel 3 becomes 2.
    type(*controller, "  192.168.1.20 ", "+09100", " ", "3");
    EXPECT_EQ(controller->applyButtonTitle(), "Apply");
    controller->applyDrafts();

    const ConnectionPreferences expected{9100, std::nullopt, 2, "192.168.1.20"};
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], expected);
    EXPECT_EQ(*controller->preferences(), expected);
    EXPECT_EQ(store.objectForKey(Controller::hostKey), SettingsValue(std::string("192.168.1.20")));
    EXPECT_EQ(store.objectForKey(Controller::listenPortKey), SettingsValue(std::string("9100")));
    // No port is stored as empty text, which loads as no port again instead of falling back to
    // 7001.
    EXPECT_EQ(store.objectForKey(Controller::sendPortKey), SettingsValue(std::string("")));
    EXPECT_EQ(store.objectForKey(Controller::faderSubmixKey), SettingsValue(std::int64_t{2}));

    // A new controller reads back exactly what was applied.
    const auto reloaded = make();
    EXPECT_EQ(*reloaded->preferences(), expected);
    reloaded->showSettings();
    EXPECT_EQ(*reloaded->sendPortDraft, "");
    EXPECT_EQ(*reloaded->faderSubmixDraft, "3");
    // The refilled drafts match what is stored, so the new controller has nothing to write and
    // offers a restart only.
    EXPECT_EQ(reloaded->applyButtonTitle(), "Restart Receiver");
}

TEST_F(ConnectionSettingsControllerTest, InvalidDraftsApplyNothingAtAll) {
    const auto controller = make();
    controller->showSettings();
    // Each field is valid by itself; only the pair of equal ports on a loopback host is refused.
    // This shows that one failed rule holds back the valid fields as well.
    type(*controller, "127.0.0.1", "9001", "9001", "1");
    int notifications = 0;
    // Subscribed after typing, so notifications from editing the drafts are not counted and the
    // expected number is 0.
    const auto token = controller->objectWillChange.subscribe([&notifications] { ++notifications; });
    controller->applyDrafts();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(*controller->preferences(), (ConnectionPreferences{9001, 7001, 0, "127.0.0.1"}));
    // The keys must be absent altogether; stored defaults would make the next launch look as if
    // something had been applied.
    for (const char* key :
         {Controller::hostKey, Controller::listenPortKey, Controller::sendPortKey, Controller::faderSubmixKey}) {
        EXPECT_EQ(store.objectForKey(key), std::nullopt) << key;
    }
}

TEST_F(ConnectionSettingsControllerTest, HelpLanguageFromStoreOrPreferredLanguages) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::vector<std::string> preferred;
        Language expected;
    };
    // A stored code must match exactly, so "zh-hans" is passed over and German comes from the
    // preferred list. That list is tried in order: "nl-NL" has no match and "fr-FR" does.
    // "zh-Hans-CN" gives Chinese, whereas "zh-Hant-TW" matches nothing and ends in English.
    const Case cases[] = {
        {"a stored code wins", "ko", {"de-CH"}, Language::korean},
        {"a stored code in the wrong case is ignored", "zh-hans", {"de-CH"}, Language::german},
        {"an unknown stored code is ignored", "ru", {"zh-Hans-CN"}, Language::chinese},
        {"nothing stored", std::nullopt, {"nl-NL", "fr-FR"}, Language::french},
        {"nothing matches", std::nullopt, {"zh-Hant-TW", "ru-RU"}, Language::english},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        store = SettingsStore();
        if (test.stored) store.setObject(connection_help_language::settingsKey, *test.stored);
        const auto controller = make(test.preferred);
        EXPECT_EQ(*controller->helpLanguage, test.expected);
        EXPECT_EQ(controller->helpCopy(), connection_help_language::copy(test.expected, HostPlatform::macOS));
        // The choice made at construction is never written.
        EXPECT_EQ(store.stringForKey(connection_help_language::settingsKey), test.stored);
    }
}

TEST_F(ConnectionSettingsControllerTest, PickingALanguageStoresItAndRetitlesTheHelpPage) {
    const auto controller = make({"de-DE"});
    controller->showHelp();
    EXPECT_EQ(window->title, "Mit TotalMix FX verbinden");
    EXPECT_EQ(window->contentSize, (Size{476, 440}));
    // The language derived from the preferred list stays out of the store even when its page is
    // shown; only a pick writes it.
    EXPECT_EQ(store.objectForKey(connection_help_language::settingsKey), std::nullopt);

    // Setting the value is enough: the store and the title of the open window follow at once,
    // without another showing.
    controller->helpLanguage.set(Language::japanese);
    EXPECT_EQ(store.stringForKey(connection_help_language::settingsKey), "ja");
    EXPECT_EQ(window->title, "TotalMix FX に接続");
    EXPECT_EQ(controller->windowTitle(), "TotalMix FX に接続");

    // The settings page's title is English in every language.
    controller->showSettings();
    EXPECT_EQ(window->title, "Connection Settings");
    // A pick made while the settings page is current is stored but leaves the title alone until
    // the help page is shown again.
    controller->helpLanguage.set(Language::chinese);
    EXPECT_EQ(store.stringForKey(connection_help_language::settingsKey), "zh-Hans");
    EXPECT_EQ(window->title, "Connection Settings");
    controller->showHelp();
    EXPECT_EQ(window->title, "连接到 TotalMix FX");

    // The stored pick wins at the next launch.
    EXPECT_EQ(*make({"de-DE"})->helpLanguage, Language::chinese);
}

// Hiding keeps the window alive, so the three showings here add up to one creation and three calls
// to the front.
TEST_F(ConnectionSettingsControllerTest, PagesAndWindow) {
    const auto controller = make();
    EXPECT_EQ(Controller::rawValue(Page::help), "Connection Help");
    EXPECT_EQ(Controller::rawValue(Page::settings), "Connection Settings");

    controller->showHelp();
    EXPECT_EQ(window->created, 1);
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(*controller->page(), Page::help);
    EXPECT_EQ(window->title, "Connect to TotalMix FX");
    EXPECT_EQ(window->contentSize, (Size{476, 440}));

    controller->showSettings();
    controller->hideWindow();
    EXPECT_FALSE(controller->isWindowVisible());
    controller->showHelp();
    // One window, reused and brought to the front at every showing.
    EXPECT_EQ(window->created, 1);
    EXPECT_EQ(window->broughtToFront, 3);
    EXPECT_TRUE(controller->isWindowVisible());
}

TEST_F(ConnectionSettingsControllerTest, ShowingSettingsKeepsOrRefillsTheDrafts) {
    const auto controller = make();
    controller->showSettings();
    // "91" is a valid port that differs from the stored 9001, so the later checks can tell a kept
    // draft from a refilled one.
    controller->listenPortDraft.set("91");

    // Visible settings page: the half-typed draft stays.
    controller->showSettings();
    EXPECT_EQ(*controller->listenPortDraft, "91");

    // From the help page: refilled.
    controller->showHelp();
    // Switching to the help page leaves the drafts alone; the refill happens on the way back to
    // the settings.
    EXPECT_EQ(*controller->listenPortDraft, "91");
    controller->showSettings();
    EXPECT_EQ(*controller->listenPortDraft, "9001");

    // From a hidden window, even with the settings page current: refilled.
    controller->hostDraft.set("192.168.1.");
    controller->faderSubmixDraft.set("");
    controller->hideWindow();
    controller->showSettings();
    EXPECT_EQ(*controller->hostDraft, "127.0.0.1");
    EXPECT_EQ(*controller->faderSubmixDraft, "1");
}

// Builds a controller with neither a change handler nor an environment. With no window there is no
// visible settings page to protect, so each showing refills the drafts and "91" is replaced by
// 9001.
TEST_F(ConnectionSettingsControllerTest, WithoutAWindowTheDraftsAreAlwaysRefilled) {
    SettingsStore plain;
    Controller controller(plain);
    controller.showSettings();
    EXPECT_EQ(*controller.page(), Page::settings);
    EXPECT_EQ(controller.window(), nullptr);
    controller.listenPortDraft.set("91");
    controller.showSettings();
    EXPECT_EQ(*controller.listenPortDraft, "9001");
    // Without a change handler the apply step still stores.
    controller.applyDrafts();
    EXPECT_EQ(plain.stringForKey(Controller::listenPortKey), "9001");
    // Nothing was supplied for copying and there is no window to hide, so these two calls only
    // have to return.
    controller.copyDiagnostics();
    controller.hideWindow();
}

TEST_F(ConnectionSettingsControllerTest, StatusAndDiagnosticsNotifyOnlyOnChange) {
    const auto controller = make();
    controller->showSettings();
    int notifications = 0;
    // Subscribed after the settings are shown, so that the changes made by showing them stay out
    // of the count.
    const auto token = controller->objectWillChange.subscribe([&notifications] { ++notifications; });

    // Equal to the status set at construction, so even the first update is silent.
    controller->updateStatus("Opening OSC Port");
    EXPECT_EQ(notifications, 0);
    controller->updateStatus("Waiting for OSC");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(*controller->statusMessage(), "Waiting for OSC");
    controller->updateStatus("Waiting for OSC");
    EXPECT_EQ(notifications, 1);

    EXPECT_FALSE(controller->showsDiagnostics());
    // Diagnostics start out empty, so setting empty text is no change; of the two equal samples
    // that follow, only the first notifies, taking the count from 1 to 2.
    controller->updateDiagnostics("");
    EXPECT_EQ(notifications, 1);
    controller->updateDiagnostics("/level/in/1 f -12.5");
    controller->updateDiagnostics("/level/in/1 f -12.5");
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(controller->showsDiagnostics());
    // Diagnostics stay apart from the status line, which still shows the last status.
    EXPECT_EQ(controller->statusLine(), "Waiting for OSC");
}

TEST_F(ConnectionSettingsControllerTest, CopyPutsTheSamplesOnTheClipboard) {
    const auto controller = make();
    // Contains quotes and a line break to show that the samples reach the clipboard unaltered, as
    // one entry and not one per line.
    const std::string samples = "/status/device s \"Fireface UCX II\"\n/level/in/1 f -12.5";
    controller->updateDiagnostics(samples);
    EXPECT_EQ(controller->clipboardText(), samples);
    controller->copyDiagnostics();
    EXPECT_EQ(clipboard, std::vector<std::string>{samples});
}

}  // namespace
}  // namespace peakwell
