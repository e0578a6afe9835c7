// Texts wider than their room shrink as far as allowed, then lose
// characters behind an ellipsis, at the tail or in the middle.
#include <gtest/gtest.h>

#include <string>

#include "core/platform/windows/windows_text.hpp"
#include "win32/paint/display_list_painter.hpp"
#include "win32/paint/gdiplus_fonts.hpp"
#include "win32/paint/gdiplus_session.hpp"

namespace peakwell::win32 {
namespace {

// One row of the table below; `name` becomes the test's suffix, so it must be unique and free of
// spaces and punctuation.
struct FittingCase {
    const char* name;
    const char* text;
    double roomInEms;  // the room, in multiples of the text's width at full size
    double minimumScale;
    TextTruncation truncation;
    // What is expected: the scale it is drawn at, and where the ellipsis is.
    double scale;
    enum { none, atTheEnd, inside } ellipsis;
};

class TextFitting : public testing::TestWithParam<FittingCase> {};

TEST_P(TextFitting, ShrinksThenCutsToTheRoom) {
    const FittingCase& c = GetParam();
    const GdiplusSession gdiplus;
    const GdiplusFonts fonts;
    DrawText text;
    text.text = c.text;
    text.font = TextFont::system(12);
    // The room is derived from the measured width, so the cases hold whatever font metrics the
    // machine has.
    text.maxWidth = c.roomInEms * fonts.width(c.text, text.font);
    text.minimumScaleFactor = c.minimumScale;
    text.truncation = c.truncation;

    const auto fitted = DisplayListPainter(fonts).fit(text);
    EXPECT_NEAR(fitted.scale, c.scale, 0.02);
    // Measures the result again at its fitted scale, independently of fit()'s own answer; the tiny
    // allowance is for floating-point rounding.
    EXPECT_LE(fonts.width(fitted.string, fonts.font(text.font, fitted.scale)), text.maxWidth + 1e-6);
    const std::wstring whole = windows_text::wide(c.text);
    const auto cut = fitted.string.find(L'\u2026');
    switch (c.ellipsis) {
        case FittingCase::none: EXPECT_EQ(fitted.string, whole); break;
        case FittingCase::atTheEnd:
            // Without an ellipsis find() gives npos, which differs from the last index of any
            // non-empty string, so the assertion also covers a missing ellipsis.
            ASSERT_EQ(cut, fitted.string.size() - 1);
            EXPECT_EQ(whole.substr(0, cut), fitted.string.substr(0, cut));
            break;
        case FittingCase::inside:
            ASSERT_NE(cut, std::wstring::npos);
            EXPECT_GT(cut, 0u);
            EXPECT_LT(cut, fitted.string.size() - 1);
            EXPECT_EQ(whole.substr(0, cut), fitted.string.substr(0, cut));
            // What follows the ellipsis must be the original's own ending. With 10 characters and
            // the ellipsis at index 4, the first 4 and the last 5 are compared.
            EXPECT_EQ(whole.substr(whole.size() - (fitted.string.size() - cut - 1)), fitted.string.substr(cut + 1));
            break;
    }
}

// A room of 0.85 is above the minimum of 0.7, so shrinking alone is enough. A room of 0.5 is below
// it: the text stops at 0.7, is still too wide and has to be cut. A minimum of 1 leaves cutting as
// the only way.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFitting,
    testing::Values(FittingCase{"Fits", "Fireface UFX II", 1.01, 0.7, TextTruncation::tail, 1, FittingCase::none},
                    FittingCase{"Shrinks", "Fireface UFX II", 0.85, 0.7, TextTruncation::tail, 0.85, FittingCase::none},
                    FittingCase{"CutAtTheTail", "Fireface UFX II (23456789)", 0.5, 0.7, TextTruncation::tail, 0.7,
                                FittingCase::atTheEnd},
                    FittingCase{"CutInTheMiddle", "Fireface UFX II (23456789)", 0.5, 0.7, TextTruncation::middle, 0.7,
                                FittingCase::inside},
                    FittingCase{"NeverShrunkWhenNotAllowed", "Fireface UFX II (23456789)", 0.5, 1, TextTruncation::tail,
                                1, FittingCase::atTheEnd}),
    [](const testing::TestParamInfo<FittingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace peakwell::win32
