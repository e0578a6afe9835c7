#pragma once

#include <functional>
#include <optional>

#include "core/platform/settings_keys.hpp"
#include "core/shell/display_screen.hpp"

namespace peakwell {

class MeterWindow;
class SettingsStore;

// The meter window's frame as the application saves it between launches,
// under "meterWindowFrame".
namespace saved_window_frame {

inline constexpr const char* key = settings_keys::meterWindowFrame.key;

// Stores the window's frame, unless its size lies outside the limits in force.
void save(const MeterWindow& window, SettingsStore& defaults);

// Restores the stored frame at launch: a missing, unparsable, non-finite or
// empty text changes nothing. The target is the screen showing most of the
// stored rectangle, else the window's screen, else the main screen; with no
// screen at all nothing changes. `applyLimits` computes the limits for the
// target before the size is fitted into the target's visible frame.
void restore(MeterWindow& window, const SettingsStore& defaults,
             const std::function<void(const DisplayScreen&)>& applyLimits);

}  // namespace saved_window_frame
}  // namespace peakwell
