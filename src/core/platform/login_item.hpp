#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/platform/host_platform.hpp"

namespace peakwell {

// What makes the system start the program when the user logs in: a file or
// a registry value of the user's own, which is the whole state (what the
// system's own settings do to it is what the program reports).
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Where the item is, as the user would look for it (a file's path, a
    // registry value's key and name).
    virtual std::string place() const = 0;
    // Whether the system starts the program; the message when the item is
    // there but cannot be read.
    virtual std::variant<bool, std::string> enabled() const = 0;
    // Makes the item start `executable`, replacing what it held; the message
    // when that fails.
    virtual std::optional<std::string> enable(const std::filesystem::path& executable) const = 0;
    // Removes the item (one already absent is no failure); the message when
    // it is there and cannot be removed.
    virtual std::optional<std::string> disable() const = 0;
};

// The user's folders a login item may live in (nothing: unknown).
struct LoginFolders {
    std::optional<std::filesystem::path> config;  // see userConfigFolder()
    std::optional<std::filesystem::path> home;
};

// The login item, or why there is none.
using LoginItemChoice = std::variant<std::unique_ptr<LoginItem>, std::string>;

// This user's login item on `platform`: on GNU/Linux the XDG autostart entry
// in the configuration folder, on macOS the LaunchAgent in
// ~/Library/LaunchAgents named by `bundleIdentifier`, on Windows the value in
// the registry's Run key. The platform is a parameter so that the file-based
// kinds are tested on any system that has files of that kind; each system
// builds those it can (the registry on Windows, the files elsewhere) and
// answers with a reason for the others.
LoginItemChoice loginItemFor(HostPlatform platform, const LoginFolders& folders, const std::string& bundleIdentifier);

}  // namespace peakwell
