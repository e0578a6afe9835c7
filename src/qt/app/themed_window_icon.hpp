#pragma once

#include <QIcon>

namespace peakwell::ui {

// The icon of the program's windows: "peakwell" from the desktop's icon
// theme, where the installed launcher icon is found (and a theme may restyle
// it), else the same pictures built into the program.
QIcon themedWindowIcon();

}  // namespace peakwell::ui
