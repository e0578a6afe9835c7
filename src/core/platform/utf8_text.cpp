/*
 * Walks UTF-8 from front to back: one function decodes a scalar and its length, one classifies it,
 * and trimming uses both to find where the kept text starts and ends.
 */
#include "core/platform/utf8_text.hpp"

namespace peakwell::utf8_text {

// The position must lie inside the text, as the lead byte is read before any length check. For E2
// 82 AC the lead leaves 2, the next byte makes 0x82 and the last 0x20AC, with length 3.
std::size_t scalarLength(std::string_view text, std::size_t position, char32_t& scalar) {
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1F;
    }
    if (position + length > text.size()) {
        scalar = lead;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[position + i]);
        if ((next & 0xC0) != 0x80) {
            scalar = lead;
            return 1;
        }
        value = (value << 6) | (next & 0x3F);
    }
    scalar = value;
    return length;
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimmed(std::string_view text) {
    // A stray byte is no character: 0x85 or 0xA0 alone is not a space.
    const auto isSpaceAt = [text](std::size_t position, std::size_t& length) {
        char32_t scalar;
        length = scalarLength(text, position, scalar);
        // C2 A0 and a lone A0 both give the scalar 0xA0; only the length tells the real no-break
        // space from the stray byte.
        return isWhiteSpace(scalar) && (scalar < 0x80 || length > 1);
    };
    std::size_t start = 0;
    std::size_t length = 0;
    while (start < text.size() && isSpaceAt(start, length)) start += length;
    std::size_t end = start;  // end of the last character that is not white space
    // Inner spaces stay because a later character moves the end past them: "a b " ends at 3. For
    // all-blank text the loop never runs and the view is empty.
    for (std::size_t position = start; position < text.size(); position += length) {
        if (!isSpaceAt(position, length)) end = position + length;
    }
    return text.substr(start, end - start);
}

}  // namespace peakwell::utf8_text
