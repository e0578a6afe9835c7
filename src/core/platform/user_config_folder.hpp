#pragma once

#include <filesystem>
#include <optional>

namespace peakwell {

// The folder of the user's configuration files by the XDG base directory
// rules: $XDG_CONFIG_HOME when it is an absolute path (a relative one must be
// ignored), else ~/.config; nothing when neither names an absolute folder.
std::optional<std::filesystem::path> userConfigFolder(const char* xdgConfigHome, const char* home);

// The same for this process's environment.
std::optional<std::filesystem::path> userConfigFolder();

}  // namespace peakwell
