/*
 * Builds folder paths purely from the strings passed in, without reading the environment or
 * checking the disk, so the result for a platform can be worked out on another one.
 */
#include "core/platform/user_config_folder.hpp"

namespace peakwell {

std::optional<std::filesystem::path> userConfigFolder(const char* xdgConfigHome, const char* home) {
    // The null test must come before the character is read; an empty string fails the slash test
    // and falls through to home.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::filesystem::path(xdgConfigHome);
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> programSettingsFolder(HostPlatform platform, const char* xdgConfigHome,
                                                           const char* home) {
    switch (platform) {
        case HostPlatform::gnuLinux: {
            auto folder = userConfigFolder(xdgConfigHome, home);
            if (!folder) return std::nullopt;
            return *folder / "peakwell";
        }
        case HostPlatform::macOS:
            // XDG_CONFIG_HOME plays no part on macOS, even when it is set.
            if (home == nullptr || home[0] != '/') return std::nullopt;
            return std::filesystem::path(home) / "Library" / "Application Support" / "Peakwell";
        case HostPlatform::windows: break;
    }
    return std::nullopt;
}

}  // namespace peakwell
