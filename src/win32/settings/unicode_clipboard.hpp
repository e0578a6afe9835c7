#pragma once

#include <string>

namespace peakwell::win32 {

// Replaces the clipboard's contents with `text` (UTF-8) as Unicode text
// (CF_UNICODETEXT; Windows makes the other text formats from it). Whether it
// worked: another program may hold the clipboard open.
bool copyUnicodeTextToClipboard(const std::string& text);

}  // namespace peakwell::win32
