/*
 * Checks the text form of rectangles and sizes in both directions. A size is one pair of numbers
 * in braces and a rectangle is two such pairs in outer braces, with every number in the shortest
 * form that still reads back as the same double. Parsing is strict: a text that writing would not
 * produce gives nullopt, even when its numbers are clear. The last test joins both directions over
 * extreme values.
 */
#include "core/platform/geometry_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace peakwell {
namespace {

TEST(GeometryText, WritesShortestNumbersAndIntegersWithoutFraction) {
    EXPECT_EQ(rectText(Rect{10, 20.5, 300, 200}), "{{10, 20.5}, {300, 200}}");
    EXPECT_EQ(rectText(Rect{-0.25, 0.1, 1e-7, 1e20}), "{{-0.25, 0.1}, {1e-07, 1e+20}}");
    EXPECT_EQ(sizeText(Size{640, 480}), "{640, 480}");
    EXPECT_EQ(sizeText(Size{0, 1.0 / 3}), "{0, 0.3333333333333333}");
}

TEST(GeometryText, ParsesExactlyWhatItWrites) {
    struct Case {
        const char* text;
        std::optional<Rect> expected;
    };
    // Several refused texts hold numbers an ordinary parser would take. 100000000000000000000, for
    // example, equals 1e+20, but the second is shorter and so the only accepted spelling.
    const std::vector<Case> cases = {
        {"{{10, 20.5}, {300, 200}}", Rect{10, 20.5, 300, 200}},
        {"{{-1200, -0.5}, {0, 0}}", Rect{-1200, -0.5, 0, 0}},
        {"{{1e+20, 1e-07}, {0.1, 3}}", Rect{1e20, 1e-7, 0.1, 3}},
        {"{{10.0, 20.5}, {300, 200}}", std::nullopt},  // not the shortest form
        {"{{10, 20.50}, {300, 200}}", std::nullopt},
        {"{{+10, 20.5}, {300, 200}}", std::nullopt},
        {"{{1E+20, 0}, {0, 0}}", std::nullopt},
        {"{{100000000000000000000, 0}, {0, 0}}", std::nullopt},
        {"{{10,20.5}, {300, 200}}", std::nullopt},  // spacing
        {"{{10, 20.5},{300, 200}}", std::nullopt},
        {" {{10, 20.5}, {300, 200}}", std::nullopt},
        {"{{10, 20.5}, {300, 200}} ", std::nullopt},
        {"{{10, 20.5}, {300, 200}}x", std::nullopt},
        {"{{10, 20.5}, {300}}", std::nullopt},  // shape
        {"{{10, 20.5, 1}, {300, 200}}", std::nullopt},
        {"{10, 20.5, 300, 200}", std::nullopt},
        {"{300, 200}", std::nullopt},
        {"{{, 20.5}, {300, 200}}", std::nullopt},
        {"{{inf, 0}, {0, 0}}", std::nullopt},  // not finite
        {"{{nan, 0}, {0, 0}}", std::nullopt},
        {"{{0x10, 0}, {0, 0}}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(parseRect(testCase.text), testCase.expected);
    }

    EXPECT_EQ(parseSize("{640, 480}"), (Size{640, 480}));
    EXPECT_EQ(parseSize("{0.5, -2}"), (Size{0.5, -2}));
    // The last but one is a valid rectangle text, which must not pass as a size.
    for (const char* rejected : {"{640,480}", "{640, 480", "640, 480", "{640}", "{640, 480, 1}", "{{640, 480}}",
                                 "{640.0, 480}", "{640, 480} ", "{{0, 0}, {640, 480}}", "{ 640, 480}"}) {
        EXPECT_EQ(parseSize(rejected), std::nullopt) << rejected;
    }
}

TEST(GeometryText, RoundTrips) {
    const std::vector<double> values = {0,
                                        -0.0,
                                        1,
                                        -1,
                                        0.1,
                                        2.0 / 3,
                                        1e-300,
                                        123456789.125,
                                        -1e15,
                                        1e16,
                                        std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::denorm_min()};
    for (double a : values) {
        for (double b : {0.5, -7.0}) {
            // Placing a first and last and b between them sends each value through both pairs of
            // the text.
            const Rect rect{a, b, b, a};
            const auto parsed = parseRect(rectText(rect));
            // Stops here on a refused text, since the lines below dereference the result.
            ASSERT_TRUE(parsed) << rectText(rect);
            EXPECT_EQ(*parsed, rect);
            // -0.0 == 0.0 holds, so the comparison above would miss a lost minus sign; the sign
            // bit shows it.
            EXPECT_EQ(std::signbit(parsed->x), std::signbit(a));
            const Size size{a, b};
            EXPECT_EQ(parseSize(sizeText(size)), size) << sizeText(size);
        }
    }
}

}  // namespace
}  // namespace peakwell
