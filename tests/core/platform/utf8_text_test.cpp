#include "core/platform/utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace peakwell {
namespace {

TEST(Utf8TextTest, TrimmedRemovesWhiteSpaceAndLineBreaksAtTheEndsOnly) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {" \t127.0.0.1\r\n", "127.0.0.1"},
        {"\u00A0\u2028Fireface UFX+\u3000\u0085", "Fireface UFX+"},  // Unicode spaces and line separators
        {"a \u2009 b", "a \u2009 b"},                                // inner white space stays
        {"\u2010x\u00E9", "\u2010x\u00E9"},                          // a hyphen shares the spaces' first bytes
        {" \u202F\u205F\n", ""},
        {"", ""},
        {"\xE2\x80", "\xE2\x80"},    // a cut-off sequence is no space
        {"\xA0x\x85", "\xA0x\x85"},  // nor are stray bytes with a space's value
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_text::trimmed(c.text), c.expected) << c.text;
}

TEST(Utf8TextTest, ScalarLengthDecodesAndStepsOverMalformedBytesOneAtATime) {
    char32_t scalar = 0;
    EXPECT_EQ(utf8_text::scalarLength("\u00E9", 0, scalar), 2u);
    EXPECT_EQ(scalar, U'\u00E9');
    EXPECT_EQ(utf8_text::scalarLength("\U0001F600", 0, scalar), 4u);
    EXPECT_EQ(scalar, U'\U0001F600');
    EXPECT_EQ(utf8_text::scalarLength("\xC3x", 0, scalar), 1u);  // lead byte without its continuation
    EXPECT_EQ(scalar, U'\u00C3');
}

}  // namespace
}  // namespace peakwell
