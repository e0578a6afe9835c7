#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace peakwell::osc_text {

// Small text helpers of the OSC intake. Texts are UTF-8 (the codec refuses
// anything else).

// The first `count` characters of the text (all of it when shorter), where a
// character is what a reader sees as one: a grapheme cluster (a letter with
// its combining accents, a flag, an emoji sequence, CR LF), found with ICU's
// character break iterator. The text is never cut inside a cluster.
std::string_view prefixCharacters(std::string_view text, std::size_t count);

// A decimal integer: an optional sign followed by one or more ASCII digits,
// nothing else. Values beyond the range of long saturate (they are out of
// every range the program accepts).
std::optional<long> parseDecimal(std::string_view text);
bool isDecimal(std::string_view text);

// The shortest decimal text that reads back as the same value, always with a
// fractional part or an exponent: 1.0, -12.5, 1e-05, inf, nan.
std::string floatText(float value);
std::string floatText(double value);

// The text as a double-quoted literal: quotes, backslashes and control
// characters escaped (\", \\, \n, \r, \t, \0, otherwise \u{XX}).
std::string quoted(std::string_view text);

}  // namespace peakwell::osc_text
