#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/connection/connection_help_copy.hpp"
#include "core/platform/host_platform.hpp"
#include "core/platform/settings_keys.hpp"

namespace peakwell {

// The languages the connection help page is written in. The declaration
// order is the order of the language picker.
enum class ConnectionHelpLanguage { english, chinese, french, german, italian, japanese, korean, portuguese, spanish };

namespace connection_help_language {

inline constexpr std::array<ConnectionHelpLanguage, 9> allCases{
    ConnectionHelpLanguage::english, ConnectionHelpLanguage::chinese,    ConnectionHelpLanguage::french,
    ConnectionHelpLanguage::german,  ConnectionHelpLanguage::italian,    ConnectionHelpLanguage::japanese,
    ConnectionHelpLanguage::korean,  ConnectionHelpLanguage::portuguese, ConnectionHelpLanguage::spanish};

// The settings key that holds the code of the language the user picked.
inline constexpr const char* settingsKey = settings_keys::connectionHelpLanguage.key;

// The language code ("en", "zh-Hans", "fr", ...): identity and stored value at once.
std::string_view rawValue(ConnectionHelpLanguage language);
inline std::string_view id(ConnectionHelpLanguage language) { return rawValue(language); }
// Exact, case-sensitive match of a code ("zh-hans" is no language).
std::optional<ConnectionHelpLanguage> fromRawValue(std::string_view code);
// The language's name in itself, as the picker lists it.
std::string_view nativeName(ConnectionHelpLanguage language);
// Every text of the help page in this language, as it reads on `platform`.
const ConnectionHelpCopy& copy(ConnectionHelpLanguage language, HostPlatform platform);

// The help language for the user's preferred languages, given in order of
// preference as language identifiers ("en-US", "zh-Hant-TW", "pt_BR"): the
// first one that has a help text wins; Traditional Chinese has none and is
// skipped. English when none matches.
ConnectionHelpLanguage preferred(const std::vector<std::string>& preferredLanguages);

// The desktop's ordered list of preferred languages, built from the values
// of the LANGUAGE, LC_ALL, LC_MESSAGES and LANG environment variables
// (nothing or empty when unset), in that order: first every entry of the
// colon-separated LANGUAGE, then the three locale names. Each locale name
// loses its encoding and modifier and becomes an identifier ("de_CH.UTF-8"
// -> "de-CH"); "C" and "POSIX" name no language; repeats are dropped.
std::vector<std::string> preferredLanguagesFromEnvironment(std::optional<std::string_view> language,
                                                           std::optional<std::string_view> lcAll,
                                                           std::optional<std::string_view> lcMessages,
                                                           std::optional<std::string_view> lang);

}  // namespace connection_help_language
}  // namespace peakwell
