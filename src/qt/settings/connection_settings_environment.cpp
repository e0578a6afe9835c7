/*
 * Collects what the connection settings controller takes from the desktop; the languages are
 * worked out during the call, while the window and clipboard functions are only handed over, not
 * run.
 */
#include "qt/settings/connection_settings_environment.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/connection/connection_help_language.hpp"
#include "qt/settings/plain_text_clipboard.hpp"
#include "qt/settings/qt_connection_settings_window.hpp"

namespace peakwell::ui {
namespace {

// Keeps unset (no value) apart from set but empty. The view points into the process environment,
// so use it before any variable changes.
std::optional<std::string_view> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

ConnectionSettingsController::Environment connectionSettingsEnvironment() {
    return {
        connection_help_language::preferredLanguagesFromEnvironment(variable("LANGUAGE"), variable("LC_ALL"),
                                                                    variable("LC_MESSAGES"), variable("LANG")),
        &QtConnectionSettingsWindow::make,
        &copyPlainTextToClipboard,
    };
}

}  // namespace peakwell::ui
