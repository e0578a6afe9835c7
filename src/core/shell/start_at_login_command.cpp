#include "core/shell/start_at_login_command.hpp"

#include <variant>

#include "core/platform/autostart_entry.hpp"

namespace peakwell {
namespace {

StartAtLoginOutcome failed(const std::string& message) {
    return {1, {}, "peakwell: start at login: " + message + "\n"};
}

StartAtLoginOutcome succeeded(bool on, const AutostartEntry& entry) {
    return {0, std::string("Start at login: ") + (on ? "on (" + entry.file().string() + ")" : "off") + "\n", {}};
}

}  // namespace

StartAtLoginOutcome runStartAtLogin(std::optional<bool> request,
                                    const std::optional<std::filesystem::path>& configFolder,
                                    const std::optional<std::filesystem::path>& executable) {
    if (!configFolder) return failed("neither XDG_CONFIG_HOME nor HOME names an absolute folder");
    const AutostartEntry entry(*configFolder);

    if (request == true) {
        if (!executable) return failed("cannot tell where this program is installed");
        if (auto error = entry.enable(*executable)) return failed(*error);
    } else if (request == false) {
        if (auto error = entry.disable()) return failed(*error);
    }

    // Read back from the file after a change too, so the line printed is
    // what the session will find.
    const auto enabled = entry.enabled();
    if (const auto* error = std::get_if<std::string>(&enabled)) return failed(*error);
    return succeeded(std::get<bool>(enabled), entry);
}

}  // namespace peakwell
