#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace peakwell::grapheme_clusters {

// The byte length of the first `count` grapheme clusters of the UTF-8 text
// (all of it when it has fewer), found with ICU's character break iterator:
// the ICU the system ships (Windows 10 and later carry it as icu.dll).
// Nothing when the system has no ICU, or ICU cannot take the text.
std::optional<std::size_t> prefixLength(std::string_view text, std::size_t count);

}  // namespace peakwell::grapheme_clusters
