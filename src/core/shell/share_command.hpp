#pragma once

#include <functional>
#include <optional>

#include "core/platform/settings_store.hpp"
#include "core/shell/command_outcome.hpp"

namespace peakwell {

// `peakwell --share [on|off]`: keeps the sharing choice in `settings` (the
// same one "Share Meters with Mobile" keeps), or with no request says what it
// is. After a change `tellRunningProgram` is called, so that a Peakwell
// already running follows at once.
CommandOutcome runShareCommand(std::optional<bool> request, SettingsStore& settings,
                               const std::function<void()>& tellRunningProgram);

}  // namespace peakwell
