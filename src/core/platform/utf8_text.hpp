#pragma once

#include <cstddef>
#include <string_view>

namespace peakwell::utf8_text {

// Reading UTF-8 text one scalar at a time, for the places that look at
// characters rather than bytes (host texts typed by the user, names and
// strings from the network).

// Decodes the scalar at `position` into `scalar` and answers its length in
// bytes. A malformed or cut-off sequence counts as one character of one byte
// (its lead byte's value), so a walk over any bytes always ends.
std::size_t scalarLength(std::string_view text, std::size_t position, char32_t& scalar);

// White space and line breaks: the ASCII ones (tab, line feed, vertical tab,
// form feed, carriage return, space) and the Unicode ones (next line,
// no-break space, the other space separators, line and paragraph separators).
bool isWhiteSpace(char32_t scalar);

// The text without white space and line breaks at either end. A stray byte
// is no character, so it is never trimmed as one. The view points into
// `text`.
std::string_view trimmed(std::string_view text);

}  // namespace peakwell::utf8_text
