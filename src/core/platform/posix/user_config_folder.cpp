#include "core/platform/user_config_folder.hpp"

#include <cstdlib>

namespace peakwell {

std::optional<std::filesystem::path> userConfigFolder() {
    return userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::optional<std::filesystem::path> programSettingsFolder() {
    auto folder = userConfigFolder();
    if (!folder) return std::nullopt;
    return *folder / "peakwell";
}

}  // namespace peakwell
