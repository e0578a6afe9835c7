#pragma once

#include <filesystem>
#include <optional>

#include "core/platform/host_platform.hpp"

namespace peakwell {

// The folder of the user's configuration files by the XDG base directory
// rules: $XDG_CONFIG_HOME when it is an absolute path (a relative one must be
// ignored), else ~/.config; nothing when neither names an absolute folder.
std::optional<std::filesystem::path> userConfigFolder(const char* xdgConfigHome, const char* home);

// The folder of the user's configuration files on this system: the above
// for this process's environment; on Windows the user's roaming application
// data folder (%APPDATA%, asked of the shell, not of the environment).
std::optional<std::filesystem::path> userConfigFolder();

// The user's home folder: $HOME when it is an absolute path; on Windows the
// user's profile folder (asked of the shell).
std::optional<std::filesystem::path> userHomeFolder();

// The program's settings folder on a Unix-like `platform`, for the given
// environment: on GNU/Linux "peakwell" in the folder above, on macOS
// ~/Library/Application Support/Peakwell (where Mac programs keep theirs);
// nothing when the environment names no absolute folder, and for Windows,
// whose folder the shell names (see below).
std::optional<std::filesystem::path> programSettingsFolder(HostPlatform platform, const char* xdgConfigHome,
                                                           const char* home);

// The program's own folder in it: "peakwell" (on Windows "Peakwell", the
// way programs name theirs there).
std::optional<std::filesystem::path> programSettingsFolder();

}  // namespace peakwell
