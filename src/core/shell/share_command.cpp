#include "core/shell/share_command.hpp"

#include "core/platform/settings_keys.hpp"

namespace peakwell {

CommandOutcome runShareCommand(std::optional<bool> request, SettingsStore& settings,
                               const std::function<void()>& tellRunningProgram) {
    const char* key = settings_keys::sharesMobileMeters.key;
    if (request && settings.boolForKey(key) != *request) {
        settings.setBool(key, *request);
        if (const auto& error = settings.lastWriteError()) return {1, {}, "peakwell: share: " + *error + "\n"};
        if (tellRunningProgram) tellRunningProgram();
    }
    return {0, std::string("Sharing: ") + (settings.boolForKey(key) ? "on" : "off") + "\n", {}};
}

}  // namespace peakwell
