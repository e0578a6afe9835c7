#pragma once

#include <string_view>

namespace peakwell::connection_text {

// The text without the white space and line breaks at either end: the ASCII
// ones (tab, line feed, vertical tab, form feed, carriage return, space) and
// the Unicode ones in UTF-8 (next line, no-break space, the other space
// separators, line and paragraph separators). The view points into `text`.
std::string_view trimmed(std::string_view text);

}  // namespace peakwell::connection_text
