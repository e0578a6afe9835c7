#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/platform/login_item.hpp"
#include "core/shell/command_outcome.hpp"

namespace peakwell {

// What `peakwell --start-at-login [on|off]` prints and how it ends.
using StartAtLoginOutcome = CommandOutcome;

// Switches the user's login item on (starting `executable`) or off, or with
// no request reports whether it is on. `item` is the item of this system
// (loginItemFor), or why there is none; `executable` the absolute path of
// the program, nothing when it is unknown (needed only to switch on).
// Failures end with status 1 and a message naming the item.
StartAtLoginOutcome runStartAtLogin(std::optional<bool> request, const LoginItemChoice& item,
                                    const std::optional<std::filesystem::path>& executable);

}  // namespace peakwell
