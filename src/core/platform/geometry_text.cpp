/*
 * Converts rectangles and sizes to text and back. Both writers build on numberText(), and both
 * parsers move one Parser through the text, where each step consumes its piece or fails the whole
 * parse. The number check calls numberText() again, so a change to the written form also changes
 * what is accepted.
 */
#include "core/platform/geometry_text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace peakwell {

namespace {

// The shortest text that reads back to the same double.
std::string numberText(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A cursor over the text being parsed.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool literal(std::string_view expected) {
        // The position advances only over matched text and never passes the end, which keeps
        // substr() from throwing.
        if (text_.substr(position_, expected.size()) != expected) return false;
        position_ += expected.size();
        return true;
    }

    // A finite number in exactly the form numberText() writes.
    bool number(double& value) {
        // The delimiter is found but not consumed; the literal() that follows has to match it.
        const std::size_t end = text_.find_first_of(",}", position_);
        if (end == std::string_view::npos || end == position_) return false;
        const std::string_view token = text_.substr(position_, end - position_);
        double parsed = 0;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), parsed);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size()) return false;
        // Writing the number again refuses other spellings: "1e2" parses to 100 but is written
        // "100". Infinity needs its own test, since "inf" would survive that round trip.
        if (!std::isfinite(parsed) || numberText(parsed) != token) return false;
        value = parsed;
        position_ = end;
        return true;
    }

    bool atEnd() const { return position_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

bool parsePair(Parser& parser, double& first, double& second) {
    return parser.literal("{") && parser.number(first) && parser.literal(", ") && parser.number(second) &&
           parser.literal("}");
}

}  // namespace

std::string rectText(const Rect& rect) {
    return "{{" + numberText(rect.x) + ", " + numberText(rect.y) + "}, {" + numberText(rect.width) + ", " +
           numberText(rect.height) + "}}";
}

std::optional<Rect> parseRect(std::string_view text) {
    Parser parser(text);
    Rect rect;
    // For "{{1, 2}, {3, 4}}" the outer braces are matched here and each inner pair by parsePair().
    // Without atEnd(), trailing text would pass.
    if (!parser.literal("{") || !parsePair(parser, rect.x, rect.y) || !parser.literal(", ") ||
        !parsePair(parser, rect.width, rect.height) || !parser.literal("}") || !parser.atEnd()) {
        return std::nullopt;
    }
    return rect;
}

std::string sizeText(const Size& size) { return "{" + numberText(size.width) + ", " + numberText(size.height) + "}"; }

std::optional<Size> parseSize(std::string_view text) {
    Parser parser(text);
    Size size;
    if (!parsePair(parser, size.width, size.height) || !parser.atEnd()) return std::nullopt;
    return size;
}

}  // namespace peakwell
