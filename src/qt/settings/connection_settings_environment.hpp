#pragma once

#include "core/connection/connection_settings_controller.hpp"

namespace peakwell::ui {

// What the connection settings controller needs from this desktop: the
// user's preferred languages from the locale environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), the Qt window and the Qt clipboard. Needs the
// QApplication to exist by the time the window is first shown.
ConnectionSettingsController::Environment connectionSettingsEnvironment();

}  // namespace peakwell::ui
