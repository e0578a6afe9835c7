/*
 * Keeps the connection settings in two forms: the applied preferences, and four text drafts that a
 * settings page edits. Stored values are loaded once at construction; showSettings copies the
 * preferences into the drafts, and applyDrafts takes them back through validation, storage and the
 * change handler. The parse functions serve loading, validation and drafting alike, so the same
 * text means the same value everywhere. Validation, change detection and the button and status
 * texts are computed from the current drafts on each call, so nothing has to be refreshed after an
 * edit. The window is made at its first showing and then reused for both pages.
 */
#include "core/connection/connection_settings_controller.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/meters/meter_model.hpp"
#include "core/platform/ipv4_host_text.hpp"
#include "core/platform/utf8_text.hpp"

namespace peakwell {
namespace {

// A plain range test, independent of the locale and well defined for negative char values such as
// UTF-8 bytes.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits to a value, or nothing when there are none, something else
// follows, or the value passes `limit`.
template <class Integer>
std::optional<Integer> parseDigits(std::string_view digits, Integer limit) {
    if (digits.empty()) return std::nullopt;
    Integer value = 0;
    for (const char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        const auto digit = static_cast<Integer>(c - '0');
        // Tests before multiplying, so the value never passes the limit or wraps. With limit 65535
        // and 6553 read so far, a next digit 5 gives (65535 - 5) / 10 = 6553 and passes, while 6
        // gives 6552 and is refused. For unsigned types the limit must be at least 9, or the
        // subtraction wraps.
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Removes a leading '+' or '-' from `text`; true when it was '-'.
bool takeSign(std::string_view& text) {
    // Takes one sign at most: "+-5" leaves "-5", which parseDigits then refuses. The caller's view
    // is shortened in place.
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

// No port becomes empty text, which parsePort turns back into no port, so the value survives both
// the settings store and the drafts.
std::string portText(const std::optional<std::uint16_t>& port) { return port ? std::to_string(*port) : std::string(); }

ConnectionHelpLanguage initialHelpLanguage(const SettingsStore& defaults,
                                           const std::vector<std::string>& preferredLanguages) {
    // A stored code that names no known language is treated like an absent one, and the preferred
    // languages decide.
    if (const auto code = defaults.stringForKey(connection_help_language::settingsKey)) {
        if (const auto language = connection_help_language::fromRawValue(*code)) return *language;
    }
    return ConnectionSettingsController::preferredHelpLanguage(preferredLanguages);
}

}  // namespace

ConnectionSettingsController::ConnectionSettingsController(SettingsStore& defaults, ChangeHandler onChange)
    : ConnectionSettingsController(defaults, std::move(onChange), Environment{}) {}

// Members are initialized in the order the class declares them. The help language therefore reads
// the preferred languages before the environment is moved from, and the status text can look at
// preferences that are already loaded. Keep that order when moving declarations.
ConnectionSettingsController::ConnectionSettingsController(SettingsStore& defaults, ChangeHandler onChange,
                                                           Environment environment)
    : helpLanguage(objectWillChange, initialHelpLanguage(defaults, environment.preferredLanguages)),
      preferences_(objectWillChange, loadPreferences(defaults)),
      statusMessage_(objectWillChange, preferences_->listenPort ? "Opening OSC Port" : "Receive Port Required"),
      defaults_(defaults),
      onChange_(std::move(onChange)),
      environment_(std::move(environment)) {
    // The choice made above is not stored; only a language set later is.
    observers_.insert(helpLanguage.stream().dropFirst().sink(
        [this](const ConnectionHelpLanguage& language) { helpLanguageChanged(language); }));
}

ConnectionSettingsController::~ConnectionSettingsController() = default;

ConnectionPreferences ConnectionSettingsController::loadPreferences(const SettingsStore& defaults) {
    ConnectionPreferences loaded;

    const auto listenText = defaults.stringForKey(listenPortKey);
    const auto sendText = defaults.stringForKey(sendPortKey);
    // With neither key stored, both ports get their defaults. Once either exists, an absent send
    // port means none, so a stored receive port alone is not joined by a default send port. Stored
    // text that is no valid port also loads as none.
    if (!listenText && !sendText) {
        loaded.listenPort = ConnectionPreferences::defaultListenPort;
        loaded.sendPort = ConnectionPreferences::defaultSendPort;
    } else {
        loaded.listenPort = listenText ? parsePort(*listenText) : ConnectionPreferences::defaultListenPort;
        loaded.sendPort = sendText ? parsePort(*sendText) : std::nullopt;
    }

    // Stored zero-based, unlike the number the user types. Clamping happens in 64 bits, before the
    // cast to a long that may be narrower: with a display limit of 24, a stored 40 loads as 23 and
    // -3 as 0.
    const auto storedSubmix = defaults.integerForKey(faderSubmixKey);
    loaded.faderSubmix = static_cast<long>(std::clamp<std::int64_t>(storedSubmix, 0, MeterModel::displayLimit - 1));

    loaded.totalMixHost = defaults.stringForKey(hostKey).value_or(ConnectionPreferences::defaultHost);
    return loaded;
}

std::optional<std::uint16_t> ConnectionSettingsController::parsePort(std::string_view text) {
    auto rest = utf8_text::trimmed(text);
    if (rest.empty()) return std::nullopt;
    const bool negative = takeSign(rest);
    // Parsed in 32 bits with the 16-bit maximum as limit, so 65536 is refused here and the cast
    // below loses nothing.
    const auto value = parseDigits<std::uint32_t>(rest, std::numeric_limits<std::uint16_t>::max());
    // A minus sign passes only with zero ("-0"), which is no port either.
    if (!value || *value == 0 || negative) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<long> ConnectionSettingsController::parseFaderSubmix(std::string_view text) {
    auto rest = utf8_text::trimmed(text);
    if (rest.empty()) return std::nullopt;
    const bool negative = takeSign(rest);
    // The magnitude of the most negative machine word is one above the largest.
    const auto limit = static_cast<unsigned long>(std::numeric_limits<long>::max()) + (negative ? 1UL : 0UL);
    const auto magnitude = parseDigits<unsigned long>(rest, limit);
    if (!magnitude) return std::nullopt;
    constexpr auto highest = static_cast<unsigned long>(MeterModel::displayLimit);
    // Zero must be refused before the subtraction, or it would become index -1. "1" gives 0 and
    // "24" gives 23.
    if (negative || *magnitude < 1 || *magnitude > highest) return std::nullopt;
    return static_cast<long>(*magnitude) - 1;
}

ConnectionHelpLanguage ConnectionSettingsController::preferredHelpLanguage(
    const std::vector<std::string>& preferredLanguages) {
    return connection_help_language::preferred(preferredLanguages);
}

std::string_view ConnectionSettingsController::rawValue(Page page) {
    switch (page) {
        case Page::help: return "Connection Help";
        case Page::settings: return "Connection Settings";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn about an unhandled page.
    return "Connection Help";
}

Size ConnectionSettingsController::contentSize(Page page) {
    return page == Page::settings ? settingsContentSize : helpContentSize;
}

// Unreadable port text becomes no port, just like empty text, and an unreadable fader channel
// keeps the applied one. The result therefore stands for what was typed only when
// validationMessage returns nothing.
ConnectionPreferences ConnectionSettingsController::draft() const {
    ConnectionPreferences result;
    result.listenPort = parsePort(*listenPortDraft);
    result.sendPort = parsePort(*sendPortDraft);
    result.faderSubmix = parseFaderSubmix(*faderSubmixDraft).value_or(preferences_->faderSubmix);
    result.totalMixHost = std::string(utf8_text::trimmed(*hostDraft));
    return result;
}

// The first failing check supplies the message. Malformed text is reported before a missing
// receive port, and an empty send port is accepted because that port is optional.
std::optional<std::string> ConnectionSettingsController::validationMessage() const {
    const auto host = utf8_text::trimmed(*hostDraft);
    const auto listenText = utf8_text::trimmed(*listenPortDraft);
    const auto sendText = utf8_text::trimmed(*sendPortDraft);
    const auto listenPort = parsePort(listenText);
    const auto sendPort = parsePort(sendText);

    const std::string computer(host_platform::computerNoun(environment_.platform));
    if (!ipv4_host_text::isValid(host)) return "Enter the IPv4 address of the " + computer + " running TotalMix FX.";
    if (!listenText.empty() && !listenPort) return "Enter a receive port from 1 to 65535.";
    if (!sendText.empty() && !sendPort) return "Enter a TotalMix incoming port from 1 to 65535.";
    if (!listenPort) return "Enter the outgoing port shown in TotalMix FX.";
    // On a loopback host both programs share one machine and cannot both receive on the same port.
    // With any other host equal numbers are fine.
    if (ipv4_host_text::isLoopback(host) && sendPort && *listenPort == *sendPort) {
        return "Use different ports for the viewer and TotalMix FX on this " + computer + ".";
    }
    if (!parseFaderSubmix(*faderSubmixDraft)) {
        return "Enter an output channel from 1 to " + std::to_string(MeterModel::displayLimit) +
               " for the fader submix.";
    }
    return std::nullopt;
}

// Compares parsed values, not text: "+7001" or surrounding spaces around an applied 7001 count as
// no change.
bool ConnectionSettingsController::hasChanges() const {
    // Until the first apply nothing is stored, so the first apply always writes.
    return draft() != *preferences_ || !defaults_.objectForKey(listenPortKey);
}

void ConnectionSettingsController::applyDrafts() {
    // Drafts start without a receive port, so this returns until showSettings or the user has
    // filled them.
    if (validationMessage()) return;
    const auto applied = draft();
    if (hasChanges()) {
        defaults_.setObject(hostKey, applied.totalMixHost);
        // Validation guarantees a receive port.
        if (applied.listenPort) defaults_.setObject(listenPortKey, portText(applied.listenPort));
        // Written even when empty, so that clearing the field replaces an earlier port.
        defaults_.setObject(sendPortKey, portText(applied.sendPort));
        defaults_.setInteger(faderSubmixKey, applied.faderSubmix);
        // Set after the store is written, so an observer that asks hasChanges already finds the
        // receive port key.
        preferences_.set(applied);
    }
    // Also without changes: the handler restarts the receiver.
    if (onChange_) onChange_(applied);
}

void ConnectionSettingsController::showHelp() { show(Page::help); }

// Drafts are filled before the page is shown, so a window created by show starts with current
// values. Coming from the help page or a hidden window discards unapplied edits.
void ConnectionSettingsController::showSettings() {
    // While the settings page is on screen the user's half-typed drafts stay.
    if (!(*page_ == Page::settings && isWindowVisible())) fillDrafts();
    show(Page::settings);
}

void ConnectionSettingsController::hideWindow() {
    if (window_) window_->hide();
}

void ConnectionSettingsController::updateStatus(const std::string& text) { statusMessage_.setIfChanged(text); }

void ConnectionSettingsController::updateDiagnostics(const std::string& text) {
    diagnosticsMessage_.setIfChanged(text);
}

std::string ConnectionSettingsController::statusLine() const { return validationMessage().value_or(*statusMessage_); }

std::string ConnectionSettingsController::statusAccessibilityLabel() const {
    return "Connection status, " + statusLine();
}

std::string ConnectionSettingsController::hostHint() const {
    // Where the mixer cannot run on this computer, 127.0.0.1 is never the answer.
    if (!host_platform::runsBesideTheMixer(environment_.platform)) {
        return "Enter the address of the computer running TotalMix FX.";
    }
    return "Use 127.0.0.1 when TotalMix FX runs on this " +
           std::string(host_platform::computerNoun(environment_.platform)) + ".";
}

Published<std::string>& ConnectionSettingsController::fieldDraft(connection_settings_texts::Field field) {
    using Field = connection_settings_texts::Field;
    switch (field) {
        case Field::host: return hostDraft;
        case Field::listenPort: return listenPortDraft;
        case Field::sendPort: return sendPortDraft;
        case Field::faderSubmix: return faderSubmixDraft;
    }
    // Only for a value outside the enumeration; a reference has to be returned in any case.
    return hostDraft;
}

std::string ConnectionSettingsController::fieldHint(const connection_settings_texts::FieldText& field) const {
    if (field.field == connection_settings_texts::Field::host) return hostHint();
    return std::string(field.hint);
}

std::string ConnectionSettingsController::applyButtonTitle() const {
    return hasChanges() ? "Apply" : "Restart Receiver";
}

bool ConnectionSettingsController::applyButtonEnabled() const { return !validationMessage(); }

bool ConnectionSettingsController::showsDiagnostics() const { return !diagnosticsMessage_->empty(); }

std::string ConnectionSettingsController::windowTitle() const {
    if (*page_ == Page::settings) return std::string(rawValue(Page::settings));
    return helpCopy().title;
}

const ConnectionHelpCopy& ConnectionSettingsController::helpCopy() const {
    return connection_help_language::copy(*helpLanguage, environment_.platform);
}

std::string ConnectionSettingsController::clipboardText() const { return *diagnosticsMessage_; }

void ConnectionSettingsController::copyDiagnostics() {
    if (environment_.copyToClipboard) environment_.copyToClipboard(clipboardText());
}

bool ConnectionSettingsController::isWindowVisible() const { return window_ && window_->isVisible(); }

void ConnectionSettingsController::show(Page page) {
    // Set first, because the window factory and windowTitle read the current page. The page
    // changes even when there is no window to show.
    page_.set(page);
    if (!window_ && environment_.makeWindow) window_ = environment_.makeWindow(*this);
    if (!window_) return;
    window_->setTitle(windowTitle());
    window_->setContentSize(contentSize(page));
    window_->bringToFront();
}

// The exact inverse of draft: index 0 is shown as "1" and parsed back to 0, so freshly filled
// drafts equal the preferences.
void ConnectionSettingsController::fillDrafts() {
    const auto& current = *preferences_;
    hostDraft.set(current.totalMixHost);
    listenPortDraft.set(portText(current.listenPort));
    sendPortDraft.set(portText(current.sendPort));
    faderSubmixDraft.set(std::to_string(current.faderSubmix + 1));
}

void ConnectionSettingsController::helpLanguageChanged(ConnectionHelpLanguage language) {
    const std::string code(connection_help_language::rawValue(language));
    defaults_.setObject(connection_help_language::settingsKey, code);
    // The settings title is not translated, so only the help page needs a new one.
    if (*page_ == Page::help && window_) window_->setTitle(helpCopy().title);
}

}  // namespace peakwell
