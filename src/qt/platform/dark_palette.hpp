#pragma once

#include <QPalette>

namespace peakwell::ui {

// The dark look the meter surfaces ask for whatever the desktop's theme.
QPalette darkPalette();

}  // namespace peakwell::ui
