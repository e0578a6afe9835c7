/*
 * Checks how display lists become 32-bit premultiplied pixels and how those pixels reach a Windows
 * icon. Small hand-computed drawings pin down coverage, blending and clipping first. The tray
 * meter is then sampled through the same layout that places its bars, and the application icon is
 * read back from its handle and compared pixel by pixel.
 */
#include "win32/tray/icon_pixels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/application_icon.hpp"
#include "core/display/menu_bar_meter_row.hpp"
#include "core/display/tray_meter_icon.hpp"
#include "win32/tray/icon_handle.hpp"

namespace peakwell::win32 {
namespace {

constexpr Color red{1, 0, 0, 1};
// Colours go in with straight alpha; the expected values below are premultiplied, so this one
// alone gives 0x80808080.
constexpr Color halfWhite{1, 1, 1, 0.5};

// Where fills land, and how parts of pixels and translucent colours blend
// (premultiplied: a half-transparent white is 0x80 in every channel).
TEST(IconPixelsTest, FillsCoverTheirPixelsAndBlendByTheirShare) {
    struct Case {
        std::string name;
        DisplayList commands;
        std::vector<std::pair<Point, std::uint32_t>> pixels;  // (x, y) → expected
    };
    // Expected values follow from coverage times 255. A rectangle from 0.5 to 1.5 covers half of
    // two pixels: 127.5 rounds to 0x80. Half white over red leaves red at 0xFF and lifts green and
    // blue to 0x80. For the rounded corner, 0x60 is 6/16 and 0xEF is 15/16 of 255, the shares that
    // a 4 by 4 grid of samples finds inside the circle.
    const std::vector<Case> cases{
        {"whole pixels",
         {FillRect{{1, 2, 2, 1}, red}},
         {{{1, 2}, 0xFFFF0000}, {{2, 2}, 0xFFFF0000}, {{3, 2}, 0}, {{1, 1}, 0}, {{0, 2}, 0}, {{1, 3}, 0}}},
        {"half a pixel", {FillRect{{0.5, 0, 1, 1}, red}}, {{{0, 0}, 0x80800000}, {{1, 0}, 0x80800000}}},
        {"translucent over opaque",
         {FillRect{{0, 0, 1, 1}, red}, FillRect{{0, 0, 1, 1}, halfWhite}},
         {{{0, 0}, 0xFFFF8080}}},
        {"translucent alone", {FillRect{{0, 0, 1, 1}, halfWhite}}, {{{0, 0}, 0x80808080}}},
        {"outside the image",
         {FillRect{{-2, -2, 3, 3}, red}, FillRect{{3, 3, 5, 5}, red}},
         {{{0, 0}, 0xFFFF0000}, {{1, 1}, 0}, {{3, 3}, 0xFFFF0000}}},
        {"rounded corners",
         {FillRoundedRect{{0, 0, 4, 4}, 2, red}},
         {{{0, 0}, 0x60600000}, {{1, 1}, 0xFFFF0000}, {{3, 0}, 0x60600000}, {{1, 0}, 0xEFEF0000}}},
    };
    for (const auto& c : cases) {
        const IconPixels image = IconPixels::render(c.commands, 4);
        // Has to hold before at() is used, since the points below assume a 4 by 4 image.
        ASSERT_EQ(image.pixels.size(), 16u) << c.name;
        for (const auto& [point, expected] : c.pixels) {
            EXPECT_EQ(image.at(int(point.x), int(point.y)), expected) << c.name << " at " << point.x << "," << point.y;
        }
    }
}

// The tray's live meters at the notification area's size: a loud channel is
// green at the bottom of its bar, and the image is the core's fills.
TEST(IconPixelsTest, LiveMetersShowGreenWhereTheCoreDrawsIt) {
    // One group of two channels, the first at half level and the second at zero, which is why the
    // layout below is asked for {2}.
    const MenuBarMeterRow row({{{0.5, std::nullopt}, {0, std::nullopt}}}, 16, 1, {{1, 1, 1, 1}});
    const int side = 16;
    const IconPixels image = IconPixels::render(TrayMeterIcon::draw(row, side), side);
    const TrayMeterIcon::Layout layout = TrayMeterIcon::layout({2}, side);
    // The last row inside the bar; top + barHeight would already be the row beneath it.
    const int bottom = layout.top + layout.barHeight - 1;
    const std::uint32_t green = IconPixels::opaque(MenuBarMeterRow::green);
    EXPECT_EQ(image.at(layout.left, bottom), green);
    // Half a level leaves the bar's top unfilled, so green here would mean that the level is
    // ignored.
    EXPECT_NE(image.at(layout.left, layout.top), green);
    // The second bar begins one bar width and one gap further right.
    const int quiet = layout.left + layout.barWidth + layout.barGap;
    EXPECT_NE(image.at(quiet, bottom), green);
}

// What the shell is handed: the same pixels, their alpha kept.
TEST(IconPixelsTest, TheIconHoldsThePixels) {
    for (const int side : {16, 20, 32}) {
        const IconPixels image = IconPixels::render(ApplicationIcon::draw(side), side);
        const IconHandle icon = makeIcon(image);
        ASSERT_TRUE(icon) << side;
        ICONINFO info{};
        // GetIconInfo() hands out new copies of both bitmaps, which the caller must delete; the
        // icon itself stays with its handle.
        ASSERT_TRUE(GetIconInfo(icon.get(), &info));
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        format.bmiHeader.biWidth = side;
        // A negative height asks for rows from the top down, the order of `image.pixels`; a
        // positive one would return the image upside down.
        format.bmiHeader.biHeight = -side;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        // Rows of 32-bit pixels need no padding, so side * side words are exactly enough.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side * side));
        HDC screen = GetDC(nullptr);
        const int rows = GetDIBits(screen, info.hbmColor, 0, side, pixels.data(), &format, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        // GetDIBits() returns the number of rows copied and 0 on failure, which tells a failed
        // read from wrong pixels.
        EXPECT_EQ(rows, side);
        EXPECT_EQ(pixels, image.pixels) << side;
    }
}

}  // namespace
}  // namespace peakwell::win32
