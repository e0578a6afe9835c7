#include "core/shell/share_command.hpp"

#include "core/platform/settings_keys.hpp"

namespace peakwell {

namespace {

CommandOutcome says(bool on) { return {0, std::string("Sharing: ") + (on ? "on" : "off") + "\n", {}}; }

}  // namespace

CommandOutcome runShareCommand(std::optional<bool> request, SettingsStore& settings,
                               const std::function<bool(bool on)>& tellRunningProgram) {
    const char* key = settings_keys::sharesMobileMeters.key;
    if (!request) return says(settings.boolForKey(key));
    // The running program is the one that keeps its settings; a store of
    // its own here would not be read by it.
    if (tellRunningProgram && tellRunningProgram(*request)) return says(*request);
    if (settings.boolForKey(key) != *request) {
        settings.setBool(key, *request);
        if (const auto& error = settings.lastWriteError()) return {1, {}, "peakwell: share: " + *error + "\n"};
    }
    return says(*request);
}

}  // namespace peakwell
