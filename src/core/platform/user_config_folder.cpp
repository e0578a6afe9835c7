#include "core/platform/user_config_folder.hpp"

#include <cstdlib>

namespace peakwell {

std::optional<std::filesystem::path> userConfigFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::filesystem::path(xdgConfigHome);
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> userConfigFolder() {
    return userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace peakwell
