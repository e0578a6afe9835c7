#pragma once

#include "win32/platform/windows_api.hpp"

#include <string>

namespace peakwell::win32 {

// A menu as the user sees it, as text: one line per row, submenus' rows
// after their own row, one more tab deep. Fields separated by tabs:
//   depth, "checked"/"-", "enabled"/"disabled", "submenu"/"row"/"separator",
//   the title (UTF-8), and the row's rectangle on the screen while the menu
//   is shown ("left,top,right,bottom", else empty).
// For diagnostics and tests, which read a menu from the system rather than
// from what was meant to be put in it.
std::string menuRowsText(HMENU menu);

}  // namespace peakwell::win32
