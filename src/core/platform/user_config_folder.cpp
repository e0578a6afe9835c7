#include "core/platform/user_config_folder.hpp"

namespace peakwell {

std::optional<std::filesystem::path> userConfigFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::filesystem::path(xdgConfigHome);
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

}  // namespace peakwell
