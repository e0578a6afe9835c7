#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/connection/connection_help_language.hpp"
#include "core/connection/connection_settings_texts.hpp"
#include "core/connection/connection_settings_window.hpp"
#include "core/osc/connection_preferences.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/geometry.hpp"
#include "core/platform/host_platform.hpp"
#include "core/platform/published.hpp"
#include "core/platform/settings_keys.hpp"
#include "core/platform/settings_store.hpp"

namespace peakwell {

// The state and rules behind the connection settings and help window: the
// stored connection preferences, the four text drafts the settings page
// edits, their validation, the apply step, the status and OSC sample texts,
// the page shown and the help language. The window itself is a seam the
// toolkit fills; everything here runs on the main thread.
//
// Observable: every Published property announces `objectWillChange` before
// it changes.
class ConnectionSettingsController {
public:
    enum class Page { help, settings };

    using ChangeHandler = std::function<void(const ConnectionPreferences&)>;
    // Creates the window at its first showing; its content observes the controller.
    using WindowFactory = std::function<std::unique_ptr<ConnectionSettingsWindow>(ConnectionSettingsController&)>;
    // Replaces the clipboard's contents with plain text.
    using ClipboardWriter = std::function<void(const std::string&)>;

    // What the controller needs from the desktop. Each part has a neutral
    // default: no preferred languages (English help), no window, no
    // clipboard, and the texts of the platform the program is built for.
    struct Environment {
        // The user's preferred languages, most preferred first ("de-CH", "pt_BR", ...).
        std::vector<std::string> preferredLanguages;
        WindowFactory makeWindow;
        ClipboardWriter copyToClipboard;
        // The platform whose texts the window shows: "this Mac", "this PC"
        // or "this computer", and which connection setup the help leads with.
        HostPlatform platform = host_platform::current;
    };

    // Settings keys.
    static constexpr const char* hostKey = settings_keys::totalMixHost.key;
    static constexpr const char* listenPortKey = settings_keys::totalMixListenPort.key;
    static constexpr const char* sendPortKey = settings_keys::totalMixSendPort.key;
    static constexpr const char* faderSubmixKey = settings_keys::totalMixFaderSubmix.key;

    static constexpr Size helpContentSize{476, 440};
    static constexpr Size settingsContentSize{476, 510};

    // Reads the stored preferences and the help language from `defaults`,
    // which must outlive the controller. `onChange` receives the preferences
    // of every apply. Without an environment the neutral defaults apply.
    explicit ConnectionSettingsController(SettingsStore& defaults, ChangeHandler onChange = {});
    ConnectionSettingsController(SettingsStore& defaults, ChangeHandler onChange, Environment environment);
    ConnectionSettingsController(const ConnectionSettingsController&) = delete;
    ConnectionSettingsController& operator=(const ConnectionSettingsController&) = delete;
    ~ConnectionSettingsController();

    // The preferences as stored in `defaults`, with the defaults for absent
    // keys and stored values clamped (the load every controller starts from);
    // needs no controller.
    static ConnectionPreferences loadPreferences(const SettingsStore& defaults);
    // A port text: white space around it is ignored; an optional "+", then
    // decimal digits for 1 ... 65535. Anything else, and 0, is no port.
    static std::optional<std::uint16_t> parsePort(std::string_view text);
    // An output channel number 1 ... MeterModel::displayLimit (24) as its
    // zero-based index; white space around it is ignored.
    static std::optional<long> parseFaderSubmix(std::string_view text);
    // The help language for the user's preferred languages (English when none has help).
    static ConnectionHelpLanguage preferredHelpLanguage(const std::vector<std::string>& preferredLanguages);
    // "Connection Help", "Connection Settings".
    static std::string_view rawValue(Page page);
    static Size contentSize(Page page);

    ObjectWillChange objectWillChange;

    // Bound to the settings page's text fields and the help page's picker.
    Published<std::string> hostDraft{objectWillChange, ""};
    Published<std::string> listenPortDraft{objectWillChange, ""};
    Published<std::string> sendPortDraft{objectWillChange, ""};
    Published<std::string> faderSubmixDraft{objectWillChange, "1"};
    // Setting it stores the language's code at once and retitles the help page.
    Published<ConnectionHelpLanguage> helpLanguage;

    // Changed only by applyDrafts().
    const Published<ConnectionPreferences>& preferences() const { return preferences_; }
    const Published<std::string>& statusMessage() const { return statusMessage_; }
    const Published<std::string>& diagnosticsMessage() const { return diagnosticsMessage_; }
    const Published<Page>& page() const { return page_; }

    // The preferences the drafts stand for.
    ConnectionPreferences draft() const;
    // Why the drafts cannot be applied; nothing when they can.
    std::optional<std::string> validationMessage() const;
    // Whether applying would store anything.
    bool hasChanges() const;
    // Stores the drafts when they changed and hands them to the change
    // handler in any case; does nothing at all while the drafts are invalid.
    void applyDrafts();

    void showHelp();
    // Refills the drafts from the preferences unless the settings page is
    // already on screen, then shows the settings page.
    void showSettings();
    // Hides the window ("Done" and the close button); nothing is applied or reverted.
    void hideWindow();

    // The receive monitor's status and OSC samples; each changes only when it differs.
    void updateStatus(const std::string& text);
    void updateDiagnostics(const std::string& text);

    // What the settings page shows under the fields: the validation message
    // or else the status.
    std::string statusLine() const;
    std::string statusAccessibilityLabel() const;
    // The hint under the host field: when to use 127.0.0.1 where the mixer
    // may run on this computer, which address to enter where it cannot.
    std::string hostHint() const;
    // The draft a settings field edits, and the hint under it: every front
    // end lays out the fields from connection_settings_texts::fields.
    Published<std::string>& fieldDraft(connection_settings_texts::Field field);
    std::string fieldHint(const connection_settings_texts::FieldText& field) const;
    // "Apply" with changes to store, "Restart Receiver" without.
    std::string applyButtonTitle() const;
    bool applyButtonEnabled() const;
    // The OSC sample section is shown only with samples.
    bool showsDiagnostics() const;
    // The window's title for the current page and help language.
    std::string windowTitle() const;
    // The help texts in the current help language.
    const ConnectionHelpCopy& helpCopy() const;
    // What the "Copy" button puts on the clipboard.
    std::string clipboardText() const;
    // The "Copy" button.
    void copyDiagnostics();

    // The window, once it has been shown; nothing before.
    ConnectionSettingsWindow* window() const { return window_.get(); }
    bool isWindowVisible() const;

private:
    void show(Page page);
    void fillDrafts();
    void helpLanguageChanged(ConnectionHelpLanguage language);

    Published<ConnectionPreferences> preferences_;
    Published<std::string> statusMessage_;
    Published<std::string> diagnosticsMessage_{objectWillChange, ""};
    Published<Page> page_{objectWillChange, Page::help};
    SettingsStore& defaults_;
    const ChangeHandler onChange_;
    Environment environment_;
    std::unique_ptr<ConnectionSettingsWindow> window_;
    // Declared last: ends the subscriptions before anything they use goes away.
    Observers observers_;
};

}  // namespace peakwell
