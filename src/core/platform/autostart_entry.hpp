#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "core/platform/login_item.hpp"

namespace peakwell {

// The user's XDG autostart entry for the program,
// <configuration folder>/autostart/peakwell.desktop: a desktop session
// starts the program it names when the user logs in. The entry is the whole
// state; nothing else records the choice, so what the desktop's own settings
// do to the file is what the program reports.
class AutostartEntry final : public LoginItem {
public:
    static constexpr const char* fileName = "peakwell.desktop";

    // The entry in the autostart folder of `configFolder` (see userConfigFolder()).
    explicit AutostartEntry(const std::filesystem::path& configFolder);

    const std::filesystem::path& file() const { return file_; }
    std::string place() const override { return file_.string(); }

    // Whether the session starts the program: the entry exists, is not
    // Hidden=true (which the XDG rules treat as deleted) and is not switched
    // off with X-GNOME-Autostart-enabled=false (as GNOME and other desktops
    // do when the user unticks it in their startup settings). The message
    // when the entry is there but cannot be read.
    std::variant<bool, std::string> enabled() const override;

    // Writes the entry so that it starts `executable` (replacing whatever the
    // file held), creating the folders it needs. The file is written beside
    // its place and renamed into it, so a session never reads half an entry.
    // The message when that fails.
    std::optional<std::string> enable(const std::filesystem::path& executable) const override;

    // Removes the entry; an entry already absent is no failure. The message
    // when it is there and cannot be removed.
    std::optional<std::string> disable() const override;

    // The entry's text for `executable`.
    static std::string contents(const std::filesystem::path& executable);

private:
    std::filesystem::path file_;
};

}  // namespace peakwell
