#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/shell/command_outcome.hpp"

namespace peakwell {

// What `peakwell --start-at-login [on|off]` prints and how it ends.
using StartAtLoginOutcome = CommandOutcome;

// Switches the user's autostart entry on (starting `executable`) or off, or
// with no request reports whether it is on. `configFolder` is the user's
// configuration folder, nothing when it is unknown; `executable` the
// absolute path of the program, nothing when it is unknown (needed only to
// switch on). Failures end with status 1 and a message naming the file.
StartAtLoginOutcome runStartAtLogin(std::optional<bool> request,
                                    const std::optional<std::filesystem::path>& configFolder,
                                    const std::optional<std::filesystem::path>& executable);

}  // namespace peakwell
