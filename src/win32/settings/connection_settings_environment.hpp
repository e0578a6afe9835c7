#pragma once

#include <string>
#include <vector>

#include "core/connection/connection_settings_controller.hpp"

namespace peakwell::win32 {

// The user's display languages in order of preference ("de-CH", "ja-JP"),
// as Windows' language settings list them.
std::vector<std::string> preferredUserLanguages();

// What the connection settings controller needs from Windows: the user's
// languages, the Win32 window, the clipboard, and Windows' texts ("this PC").
ConnectionSettingsController::Environment connectionSettingsEnvironment();

}  // namespace peakwell::win32
