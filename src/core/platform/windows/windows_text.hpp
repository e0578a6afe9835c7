#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Text conversions at the Windows API, whose calls take UTF-16, and the
// system's description of an error number. Used by the Windows sides only.
namespace peakwell::windows_text {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide);
// FormatMessageW's English text, without its line break.
std::string errorText(DWORD error);

}  // namespace peakwell::windows_text
