#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/platform/geometry.hpp"

namespace peakwell {

// The stored text forms of rectangles and sizes: "{{x, y}, {w, h}}" and
// "{w, h}". Each number is the shortest text that reads back to the same
// double ("10", "20.5", "0.1", "1e+20"). The parsers are strict: they accept
// exactly what the writers write for finite values and nothing else (no
// other spacing, no "+", no "10.0" for 10, no infinities or NaN).
std::string rectText(const Rect& rect);
std::optional<Rect> parseRect(std::string_view text);

std::string sizeText(const Size& size);
std::optional<Size> parseSize(std::string_view text);

}  // namespace peakwell
