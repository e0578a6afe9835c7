/*
 * Maps the login item's operations onto one property list file whose path is fixed at
 * construction. No state is cached, so each call acts on the disk as it is then.
 */
#include "core/platform/launch_agent_entry.hpp"

#include "core/platform/launch_agent_text.hpp"
#include "core/platform/login_item_file.hpp"

namespace peakwell {

// The path copies `label` before label_ moves from it, which holds because file_ is declared first
// in the class.
LaunchAgentEntry::LaunchAgentEntry(const std::filesystem::path& homeFolder, std::string label)
    : file_(homeFolder / "Library" / "LaunchAgents" / (label + ".plist")), label_(std::move(label)) {}

std::variant<bool, std::string> LaunchAgentEntry::enabled() const {
    bool present = false;
    if (auto error = login_item_file::checkPresent(file_, present)) return *error;
    return present;
}

std::optional<std::string> LaunchAgentEntry::enable(const std::filesystem::path& executable) const {
    return login_item_file::writeReplacing(file_, launchAgentPropertyList(label_, executable.string()));
}

std::optional<std::string> LaunchAgentEntry::disable() const { return login_item_file::remove(file_); }

}  // namespace peakwell
