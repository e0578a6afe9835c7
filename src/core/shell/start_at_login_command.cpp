/*
 * Carries out an optional on/off request on the login item and reports the state read back
 * afterwards. A missing item ends the run first, before the request is looked at. Each failing
 * step returns at once with status 1, so a success line is printed only after the state was read.
 */
#include "core/shell/start_at_login_command.hpp"

#include <variant>

namespace peakwell {
namespace {

StartAtLoginOutcome failed(const std::string& message) {
    return {1, {}, "peakwell: start at login: " + message + "\n"};
}

StartAtLoginOutcome succeeded(bool on, const LoginItem& item) {
    return {0, std::string("Start at login: ") + (on ? "on (" + item.place() + ")" : "off") + "\n", {}};
}

}  // namespace

StartAtLoginOutcome runStartAtLogin(std::optional<bool> request, const LoginItemChoice& item,
                                    const std::optional<std::filesystem::path>& executable) {
    if (const auto* reason = std::get_if<std::string>(&item)) return failed(*reason);
    const LoginItem& entry = *std::get<std::unique_ptr<LoginItem>>(item);

    // An empty request equals neither true nor false, so it skips both branches and only reports.
    if (request == true) {
        if (!executable) return failed("cannot tell where this program is installed");
        if (auto error = entry.enable(*executable)) return failed(*error);
    } else if (request == false) {
        if (auto error = entry.disable()) return failed(*error);
    }

    // Read back from the item after a change too, so the line printed is
    // what the session will find.
    const auto enabled = entry.enabled();
    if (const auto* error = std::get_if<std::string>(&enabled)) return failed(*error);
    return succeeded(std::get<bool>(enabled), entry);
}

}  // namespace peakwell
