/*
 * Reads the environment and hands it to overloads that take the values as arguments, so the rules
 * can be run on any values.
 */
#include "core/platform/user_config_folder.hpp"

#include <cstdlib>

namespace peakwell {

std::optional<std::filesystem::path> userConfigFolder() {
    return userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::optional<std::filesystem::path> userHomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME is refused here too: its first character is the terminator.
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home);
}

std::optional<std::filesystem::path> programSettingsFolder() {
    return programSettingsFolder(host_platform::current, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace peakwell
