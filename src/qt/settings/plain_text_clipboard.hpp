#pragma once

#include <string>

namespace peakwell::ui {

// Replaces the desktop clipboard's contents with `text` (UTF-8) as plain text
// only; for ConnectionSettingsController::Environment::copyToClipboard.
void copyPlainTextToClipboard(const std::string& text);

}  // namespace peakwell::ui
