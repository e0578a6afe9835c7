#include "core/display/application_icon.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/display/meter_palette.hpp"
#include "display_test_helpers.hpp"

namespace peakwell {
namespace {

using display_test::commandsOf;

TEST(ApplicationIcon, LaysOutTheTrayIconsBarsOnWholePixels) {
    // 48 pixels: a 3-pixel margin around a 42-pixel tile; the 13-point row
    // of bars at 48 × 0.72 / 13 = 2.66 pixels a point: bars 8 wide at a
    // 13-pixel pitch (34 pixels in all, 7 left of them), heights 6, 11 and
    // 8 points as 16, 29 and 21 pixels, the 29-pixel track centred from y 9.
    ApplicationIcon::Layout expected;
    expected.pixels = 48;
    expected.tileInset = 3;
    expected.cornerRadius = 42 * 0.2;
    expected.barWidth = 8;
    expected.barPitch = 13;
    expected.left = 7;
    expected.top = 9;
    expected.trackHeight = 29;
    expected.barHeights = {16, 29, 21};
    EXPECT_EQ(ApplicationIcon::layout(48), expected);

    // 16 pixels: the tile fills the image and the bars keep a pixel apart.
    const auto small = ApplicationIcon::layout(16);
    EXPECT_EQ(small.tileInset, 0);
    EXPECT_EQ(small.barWidth, 3);
    EXPECT_EQ(small.barPitch, 4);
    EXPECT_EQ(small.barHeights, (std::vector<int>{5, 10, 7}));
}

TEST(ApplicationIcon, EverySizeKeepsTheMotifCentredInsideTheTile) {
    for (const int pixels : {16, 22, 24, 32, 48, 64, 96, 128, 256, 512}) {
        SCOPED_TRACE(pixels);
        const auto layout = ApplicationIcon::layout(pixels);
        ASSERT_EQ(layout.barHeights.size(), 3u);
        // The tray icon's order: short, tallest (filling its track), middle.
        EXPECT_LT(layout.barHeights[0], layout.barHeights[2]);
        EXPECT_LT(layout.barHeights[2], layout.barHeights[1]);
        EXPECT_EQ(layout.barHeights[1], layout.trackHeight);
        EXPECT_GT(layout.barPitch, layout.barWidth);

        const int right = pixels - (layout.left + 2 * layout.barPitch + layout.barWidth);
        const int bottom = pixels - (layout.top + layout.trackHeight);
        EXPECT_LE(std::abs(layout.left - right), 1);
        EXPECT_LE(std::abs(layout.top - bottom), 1);
        // Clear of the tile's edge by more than its rounded corner eats at
        // the bars' outer corners.
        EXPECT_GE(layout.left - layout.tileInset, 2);
        EXPECT_GE(layout.top - layout.tileInset, 2);
    }
}

TEST(ApplicationIcon, DrawsTheTileThenEachTrackWithItsLevelBands) {
    const DisplayList drawing = ApplicationIcon::draw(48);
    ASSERT_FALSE(drawing.empty());
    const auto* tile = std::get_if<FillRoundedRect>(&drawing.front());
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->rect, (Rect{3, 3, 42, 42}));
    EXPECT_EQ(tile->color, meter_palette::panelBackground);

    // Track bottom y 38. Green to 80 % of the 29-pixel track (23 pixels),
    // yellow to 96.5 % (28), red above: only the tallest bar reaches them.
    const std::vector<FillRect> expected = {
        {{7, 9, 8, 29}, meter_palette::trackBackground},  {{7, 22, 8, 16}, meter_palette::levelGreen},
        {{20, 9, 8, 29}, meter_palette::trackBackground}, {{20, 15, 8, 23}, meter_palette::levelGreen},
        {{20, 10, 8, 5}, meter_palette::levelYellow},     {{20, 9, 8, 1}, meter_palette::levelRed},
        {{33, 9, 8, 29}, meter_palette::trackBackground}, {{33, 17, 8, 21}, meter_palette::levelGreen},
    };
    EXPECT_EQ(commandsOf<FillRect>(drawing), expected);
    EXPECT_EQ(drawing.size(), expected.size() + 1);
}

TEST(ApplicationIcon, EveryFillLiesOnWholePixels) {
    for (const int pixels : {16, 24, 32, 48, 64, 128, 256}) {
        for (const FillRect& fill : commandsOf<FillRect>(ApplicationIcon::draw(pixels))) {
            for (const double edge : {fill.rect.minX(), fill.rect.maxX(), fill.rect.minY(), fill.rect.maxY()}) {
                EXPECT_EQ(edge, std::round(edge)) << pixels << " pixels";
            }
            EXPECT_GT(fill.rect.height, 0) << pixels << " pixels";
        }
    }
}

}  // namespace
}  // namespace peakwell
