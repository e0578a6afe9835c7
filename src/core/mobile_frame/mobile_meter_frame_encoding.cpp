// Writing a frame as one line of compact JSON, by hand: keys in a fixed order,
// absent values left out, non-finite doubles as "+inf", "-inf" and "nan",
// finite doubles in the shortest text that reads back to the same double.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/mobile_frame/mobile_meter_frame.hpp"

namespace peakwell {
namespace {

// N counts the literal's terminating zero, so only N - 1 characters are copied.
template <std::size_t N>
void appendLiteral(std::string& out, const char (&text)[N]) {
    out.append(text, N - 1);
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    // A 64-bit integer takes at most 20 characters, so to_chars always has room. It writes no
    // terminator, hence the append up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendDouble(std::string& out, double value) {
    // JSON has no number for these values, so they go out as quoted strings, and a reader must
    // accept a string where it expects a double.
    if (std::isnan(value)) {
        appendLiteral(out, "\"nan\"");
    } else if (std::isinf(value)) {
        if (value > 0) {
            appendLiteral(out, "\"+inf\"");
        } else {
            appendLiteral(out, "\"-inf\"");
        }
    } else if (value == 0 && std::signbit(value)) {
        // "-0" would read back as the integer 0; the fraction keeps the sign.
        appendLiteral(out, "-0.0");
    } else {
        // The longest shortest-form double, such as -1.7976931348623157e+308, has 24 characters. A
        // whole value comes out without a fraction, -6.0 as -6.
        char buffer[32];
        // Without a format, to_chars gives the shortest text that reads back exactly.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }
}

// Length of the well-formed UTF-8 sequence at `at`, or 0 when it is not one.
// `valid` receives the number of leading bytes that fit a sequence, so that a
// broken sequence is replaced as one unit.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at, std::size_t& valid) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
    // numbers.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrower range for the second byte rules out overlong forms after 0xE0 and the
        // surrogates U+D800 to U+DFFF after 0xED.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise, this rules out overlong forms after 0xF0 and code points above U+10FFFF after
        // 0xF4.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        valid = 1;
        return 0;
    }
    valid = 1;
    // For 0xE2 0x82 at the end of the text, valid ends as 2 and one replacement covers both. For
    // 0xE0 0x80 the second byte is below 0xA0, so valid stays 1 and 0x80 is then judged as a lead
    // byte itself.
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return 0;
        const unsigned char next = byte(at + i);
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (next < lo || next > hi) return 0;
        ++valid;
    }
    return length;
}

void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            // Copy a run of plain characters at once.
            std::size_t end = i + 1;
            while (end < text.size()) {
                const unsigned char d = static_cast<unsigned char>(text[end]);
                if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') break;
                ++end;
            }
            out.append(text.data() + i, end - i);
            i = end;
            continue;
        }
        if (c < 0x80) {
            switch (c) {
                case '"': appendLiteral(out, "\\\""); break;
                case '\\': appendLiteral(out, "\\\\"); break;
                case '\b': appendLiteral(out, "\\b"); break;
                case '\f': appendLiteral(out, "\\f"); break;
                case '\n': appendLiteral(out, "\\n"); break;
                case '\r': appendLiteral(out, "\\r"); break;
                case '\t': appendLiteral(out, "\\t"); break;
                default: {
                    const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                    out.append(escape, sizeof escape);
                }
            }
            ++i;
            continue;
        }
        std::size_t valid = 0;
        const std::size_t length = utf8SequenceLength(text, i, valid);
        if (length > 0) {
            out.append(text.data() + i, length);
            i += length;
        } else {
            appendLiteral(out, "\xEF\xBF\xBD");  // U+FFFD REPLACEMENT CHARACTER
            // valid is at least 1, so the loop advances on broken input too.
            i += valid;
        }
    }
    out.push_back('"');
}

// The key carries its own leading comma, so another member must already stand before it in the
// object.
void appendOptionalDouble(std::string& out, const char* key, std::size_t keyLength,
                          const std::optional<double>& value) {
    if (value) {
        out.append(key, keyLength);
        appendDouble(out, *value);
    }
}

}  // namespace

bool MobileMeterFrame::appendEncodedLine(std::string& out, std::optional<double> lineStreamTime) const {
    static constexpr char levelKey[] = ",\"level\":";
    static constexpr char peakKey[] = ",\"peak\":";
    static constexpr char faderKey[] = ",\"fader\":";

    appendLiteral(out, "{\"version\":");
    appendInteger(out, static_cast<unsigned>(version));
    appendLiteral(out, ",\"groups\":[");
    bool firstGroup = true;
    for (const MobileMeterGroup& group : groups) {
        if (!firstGroup) out.push_back(',');
        firstGroup = false;
        appendLiteral(out, "{\"kind\":");
        appendInteger(out, static_cast<unsigned>(mobile_meter_kind::rawValue(group.kind)));
        appendLiteral(out, ",\"channels\":[");
        bool firstChannel = true;
        for (const MobileMeterChannel& channel : group.channels) {
            if (!firstChannel) out.push_back(',');
            firstChannel = false;
            // The number is written for every channel and comes first, which lets the optional
            // keys start with a comma. Channel 3 with only a level of -6 becomes
            // {"number":3,"level":-6}.
            appendLiteral(out, "{\"number\":");
            appendInteger(out, channel.number);
            appendOptionalDouble(out, levelKey, sizeof levelKey - 1, channel.level);
            appendOptionalDouble(out, peakKey, sizeof peakKey - 1, channel.peak);
            appendOptionalDouble(out, faderKey, sizeof faderKey - 1, channel.fader);
            out.push_back('}');
        }
        appendLiteral(out, "]}");
    }
    out.push_back(']');
    if (deviceName) {
        appendLiteral(out, ",\"deviceName\":");
        appendString(out, *deviceName);
    }
    if (lineStreamTime) {
        appendLiteral(out, ",\"streamTime\":");
        appendDouble(out, *lineStreamTime);
    }
    // A line feed inside the device name is escaped, so this is the only raw one in the text and a
    // reader can split on it.
    appendLiteral(out, "}\n");
    return true;
}

std::optional<std::string> MobileMeterFrame::encodedLine(std::optional<double> lineStreamTime) const {
    std::string line;
    std::size_t channelCount = 0;
    for (const MobileMeterGroup& group : groups) channelCount += group.channels.size();
    // Only an estimate to save reallocations; the string still grows if escapes need more. The 16
    // covers the deviceName key, its comma and colon, and the two quotes.
    line.reserve(64 + 24 * groups.size() + 72 * channelCount + (deviceName ? deviceName->size() + 16 : 0));
    if (!appendEncodedLine(line, lineStreamTime)) {
        return std::nullopt;
    }
    return line;
}

}  // namespace peakwell
