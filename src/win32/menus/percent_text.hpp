#pragma once

#include <string>

namespace peakwell::win32 {

// A whole percentage as the user's locale writes it ("85%", "85 %", "%85").
std::string percentText(int percent);

// The same for a locale's positive-percent pattern (LOCALE_IPOSITIVEPERCENT:
// 0 "# %", 1 "#%", 2 "%#", 3 "% #") and percent sign.
std::string percentText(int percent, int pattern, const std::string& sign);

}  // namespace peakwell::win32
