#pragma once

#include <filesystem>
#include <string>

#include "core/platform/login_item.hpp"

namespace peakwell {

// The user's LaunchAgent for the program on macOS,
// ~/Library/LaunchAgents/<bundle identifier>.plist: launchd starts the
// executable it names once when the user logs in (launchAgentPropertyList).
// The file is the whole state, as with the XDG autostart entry.
class LaunchAgentEntry final : public LoginItem {
public:
    LaunchAgentEntry(const std::filesystem::path& homeFolder, std::string label);

    const std::filesystem::path& file() const { return file_; }
    std::string place() const override { return file_.string(); }
    std::variant<bool, std::string> enabled() const override;
    std::optional<std::string> enable(const std::filesystem::path& executable) const override;
    std::optional<std::string> disable() const override;

private:
    std::filesystem::path file_;
    std::string label_;
};

}  // namespace peakwell
