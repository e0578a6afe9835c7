#pragma once

#include <functional>
#include <optional>

#include "core/platform/settings_store.hpp"
#include "core/shell/command_outcome.hpp"

namespace peakwell {

// `peakwell --share [on|off]`: switches sharing on or off (the choice "Share
// Meters with Mobile" keeps), or with no request says what it is. A change
// goes to a Peakwell that runs, through `tellRunningProgram`, which says
// whether one took it (that one keeps the choice and follows at once);
// otherwise it is kept in `settings` here, for the next start.
CommandOutcome runShareCommand(std::optional<bool> request, SettingsStore& settings,
                               const std::function<bool(bool on)>& tellRunningProgram);

}  // namespace peakwell
