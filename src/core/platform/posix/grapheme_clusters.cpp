#include "core/platform/grapheme_clusters.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <climits>
#include <cstdint>

namespace peakwell::grapheme_clusters {

std::optional<std::size_t> prefixLength(std::string_view text, std::size_t count) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    // One iterator per call: the text is short, and the call may come from
    // any thread, which a shared iterator would not allow.
    UErrorCode status = U_ZERO_ERROR;
    UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    UBreakIterator* clusters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) ubrk_setUText(clusters, utf8, &status);
    std::optional<std::size_t> end;
    if (U_SUCCESS(status)) {
        end = text.size();
        for (std::size_t taken = 0; taken < count; ++taken) {
            const std::int32_t boundary = ubrk_next(clusters);  // a byte offset of the UTF-8 text
            if (boundary == UBRK_DONE) break;
            end = static_cast<std::size_t>(boundary);
        }
    }
    ubrk_close(clusters);
    utext_close(utf8);
    return end;
}

}  // namespace peakwell::grapheme_clusters
