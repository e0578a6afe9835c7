/*
 * Gathers what the connection settings controller takes from Windows: languages, window factory,
 * clipboard and platform.
 */
#include "win32/settings/connection_settings_environment.hpp"

#include <windows.h>

#include "core/platform/windows/windows_text.hpp"
#include "win32/settings/unicode_clipboard.hpp"
#include "win32/settings/win32_connection_settings_window.hpp"

namespace peakwell::win32 {

std::vector<std::string> preferredUserLanguages() {
    ULONG count = 0;
    ULONG length = 0;
    // Called without a buffer, this reports the length needed, in characters and with the closing
    // nulls.
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0) return {};
    // A list of names, each ended by a null character, the list by another.
    std::wstring names(length, L'\0');
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &length)) return {};
    std::vector<std::string> languages;
    // For "de-CH", null, "ja-JP", null, null: the first name ends at 5, the second runs from 6 to
    // 11, and the null at 12 stops the loop.
    for (std::size_t start = 0; start < names.size() && names[start] != L'\0';) {
        const std::size_t end = names.find(L'\0', start);
        languages.push_back(windows_text::utf8(std::wstring_view(names).substr(start, end - start)));
        start = end + 1;
    }
    return languages;
}

ConnectionSettingsController::Environment connectionSettingsEnvironment() {
    return {
        preferredUserLanguages(),
        &Win32ConnectionSettingsWindow::make,
        [](const std::string& text) { copyUnicodeTextToClipboard(text); },
        HostPlatform::windows,
    };
}

}  // namespace peakwell::win32
