#include "core/display/tray_meter_icon.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace peakwell {
namespace {

using Channel = MenuBarMeterRow::Channel;

MenuBarMeterRow rowOf(std::vector<std::vector<Channel>> banks) {
    return MenuBarMeterRow(std::move(banks), 22, 1, MenuBarAppearance{{1, 1, 1, 1}});
}

struct LayoutCase {
    std::vector<int> channels;
    int pixels;
    TrayMeterIcon::Layout expected;
};

TEST(TrayMeterIcon, LaysOutWholePixelBarsThatFitTheIcon) {
    const LayoutCase cases[] = {
        // Two channels per group fit with 2-pixel bars and 2-pixel bank gaps (19 of 20 pixels).
        {{2, 2, 2}, 22, {2, 1, 2, {2, 2, 2}, 1, 1, 20}},
        // Room for the wider bank gap as well: 21 of 22 pixels.
        {{2, 2, 2}, 24, {2, 1, 3, {2, 2, 2}, 1, 1, 22}},
        // 1-pixel bars for 4 + 4 + 4 channels: 12 + 9 + 4 = 25 of 30.
        {{4, 4, 4}, 32, {1, 1, 2, {4, 4, 4}, 3, 1, 30}},
        // Eight per group cannot fit 24 pixels: three bars per bank (19 of 22).
        {{8, 8, 8}, 24, {1, 1, 2, {3, 3, 3}, 2, 1, 22}},
        // The same at twice the pixels: seven bars per bank (43 of 46).
        {{8, 8, 8}, 48, {1, 1, 2, {7, 7, 7}, 2, 1, 46}},
        // A lone group with one channel sits in the middle.
        {{1}, 22, {2, 1, 3, {1}, 10, 1, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrayMeterIcon::layout(c.channels, c.pixels), c.expected)
            << c.channels.size() << " banks, " << c.pixels;
    }
}

TEST(TrayMeterIcon, NeighboursSharingABarShowTheLoudestOfThem) {
    std::vector<Channel> bank;
    bank.reserve(8);
    for (int i = 0; i < 8; ++i) bank.emplace_back(0.1 * i, i == 3 ? std::optional<double>(0.95) : std::nullopt);
    const auto row = rowOf({bank});
    TrayMeterIcon::Layout layout;
    layout.barsPerBank = {3};
    const auto bars = TrayMeterIcon::bars(row, layout);
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0].size(), 3u);
    // Channels 0–1, 2–4 and 5–7.
    EXPECT_DOUBLE_EQ(bars[0][0].level, 0.1);
    EXPECT_FALSE(bars[0][0].peak);
    EXPECT_DOUBLE_EQ(bars[0][1].level, 0.4);
    EXPECT_EQ(bars[0][1].peak, 0.95);
    EXPECT_DOUBLE_EQ(bars[0][2].level, 0.7);
}

TEST(TrayMeterIcon, BandsArePureColoursOnWholePixels) {
    // Full scale and −6 dBFS (0.9), one peak at the very top.
    const auto row = rowOf({{Channel(1.0, 1.0), Channel(0.9, std::nullopt)}});
    const auto fills = TrayMeterIcon::draw(row, 22);
    for (const auto& fill : fills) {
        for (const double value : {fill.rect.x, fill.rect.y, fill.rect.width, fill.rect.height}) {
            EXPECT_EQ(value, std::round(value));
        }
    }
    // Layout: 2-pixel bars at x 1+ (20 − 5) / 2 = 8 and 11, bar area rows 1 … 20.
    auto at = [&](double x, Color color) {
        std::vector<Rect> rects;
        for (const auto& fill : fills) {
            if (fill.rect.x == x && fill.color == color) rects.push_back(fill.rect);
        }
        return rects;
    };
    EXPECT_EQ(at(8, MenuBarMeterRow::green), (std::vector<Rect>{Rect{8, 5, 2, 16}}));  // 0.8 of 20 rows
    EXPECT_EQ(at(8, MenuBarMeterRow::yellow), (std::vector<Rect>{Rect{8, 2, 2, 3}}));  // up to 0.965: row 19
    EXPECT_EQ(at(8, MenuBarMeterRow::red), (std::vector<Rect>{Rect{8, 1, 2, 1}}));     // the top row
    EXPECT_EQ(at(8, row.peakColor()), (std::vector<Rect>{Rect{8, 1, 2, 1}}));
    EXPECT_EQ(at(11, MenuBarMeterRow::green), (std::vector<Rect>{Rect{11, 5, 2, 16}}));
    EXPECT_EQ(at(11, MenuBarMeterRow::yellow), (std::vector<Rect>{Rect{11, 3, 2, 2}}));
    EXPECT_TRUE(at(11, MenuBarMeterRow::red).empty());
}

}  // namespace
}  // namespace peakwell
