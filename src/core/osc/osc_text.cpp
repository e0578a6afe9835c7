#include "core/osc/osc_text.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/platform/grapheme_clusters.hpp"
#include "core/platform/utf8_text.hpp"

namespace peakwell::osc_text {

namespace {

using utf8_text::scalarLength;

// Plain decimal notation for magnitudes from 1e-4 up to the last integer the
// type holds exactly (2^24 for float, 2^53 for double), exponential outside;
// the digits are the shortest that read back as the same value.
template <class Float>
std::string shortestText(Float value, Float exponentialFrom) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const Float magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= Float(1e-4) && magnitude < exponentialFrom);
    char buffer[512];  // the longest plain double below 2^53 and the longest exponential both fit
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (plain && text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The first `count` scalars.
std::string_view scalarPrefix(std::string_view text, std::size_t count) {
    std::size_t position = 0;
    for (std::size_t taken = 0; taken < count && position < text.size(); ++taken) {
        char32_t scalar;
        position += scalarLength(text, position, scalar);
    }
    return text.substr(0, position);
}

// Whether the first `count` characters are plainly the first `count` bytes:
// those and the byte after them are ASCII, and none of them is a CR (CR LF is
// one character). No ASCII byte joins the character before it, so the cut
// after byte `count` lies between two characters. Most texts take this path.
bool asciiPrefixIsPlain(std::string_view text, std::size_t count) {
    for (std::size_t i = 0; i <= count && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 || (byte == '\r' && i < count)) return false;
    }
    return true;
}

}  // namespace

std::string_view prefixCharacters(std::string_view text, std::size_t count) {
    if (text.size() <= count) return text;  // never more characters than bytes
    if (asciiPrefixIsPlain(text, count)) return text.substr(0, count);
    const auto end = grapheme_clusters::prefixLength(text, count);
    // Without ICU the cut falls back to whole scalars, still never inside one.
    return end ? text.substr(0, *end) : scalarPrefix(text, count);
}

std::optional<long> parseDecimal(std::string_view text) {
    std::size_t position = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        position = 1;
    }
    if (position == text.size()) return std::nullopt;
    long value = 0;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c < '0' || c > '9') return std::nullopt;
        if (value <= (LONG_MAX - 9) / 10)
            value = value * 10 + (c - '0');
        else
            value = LONG_MAX;
    }
    return negative ? -value : value;
}

bool isDecimal(std::string_view text) { return parseDecimal(text).has_value(); }

std::string floatText(float value) { return shortestText(value, 16777216.0f); }
std::string floatText(double value) { return shortestText(value, 9007199254740992.0); }

std::string quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    std::size_t position = 0;
    while (position < text.size()) {
        char32_t scalar;
        const std::size_t length = scalarLength(text, position, scalar);
        switch (scalar) {
            case U'"': result += "\\\""; break;
            case U'\\': result += "\\\\"; break;
            case U'\n': result += "\\n"; break;
            case U'\r': result += "\\r"; break;
            case U'\t': result += "\\t"; break;
            case U'\0': result += "\\0"; break;
            default:
                if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) {
                    result += "\\u{";
                    if (scalar >= 0x10) result += hex[(scalar >> 4) & 0xF];
                    result += hex[scalar & 0xF];
                    result += '}';
                } else {
                    result.append(text.substr(position, length));
                }
        }
        position += length;
    }
    result += '"';
    return result;
}

}  // namespace peakwell::osc_text
