#include "core/display/tray_meter_icon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace peakwell {
namespace {

// The meters' colours, as numbers: a change to them is seen here.
constexpr Color meterGreen{0.13, 0.74, 0.35, 1};
constexpr Color meterYellow{0.84, 0.69, 0.21, 1};
constexpr Color meterRed{0.91, 0.39, 0.30, 1};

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
    EXPECT_EQ(at(8, meterGreen), (std::vector<Rect>{Rect{8, 5, 2, 16}}));  // 0.8 of 20 rows
    EXPECT_EQ(at(8, meterYellow), (std::vector<Rect>{Rect{8, 2, 2, 3}}));  // up to 0.965: row 19
    EXPECT_EQ(at(8, meterRed), (std::vector<Rect>{Rect{8, 1, 2, 1}}));     // the top row
    EXPECT_EQ(at(8, row.peakColor()), (std::vector<Rect>{Rect{8, 1, 2, 1}}));
    EXPECT_EQ(at(11, meterGreen), (std::vector<Rect>{Rect{11, 5, 2, 16}}));
    EXPECT_EQ(at(11, meterYellow), (std::vector<Rect>{Rect{11, 3, 2, 2}}));
    EXPECT_TRUE(at(11, meterRed).empty());
}

// At the bottom of the scale: a level just above −60 dBFS shows a sliver of
// green (the lowest row) at every size; −60 dBFS and below show no bar.
TEST(TrayMeterIcon, ALevelJustAboveTheBottomShowsItsLowestRow) {
    struct Case {
        double dBFS;
        int greenRows;
    };
    const Case cases[] = {{-59.9, 1}, {-59.5, 1}, {-60.0, 0}, {-80.0, 0}};
    for (const int pixels : {16, 22, 48}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(pixels) + " px, " + std::to_string(c.dBFS) + " dBFS");
            MeterReading reading;
            reading.level = c.dBFS;
            const auto fills = TrayMeterIcon::draw(rowOf({{Channel(&reading)}}), pixels);
            const auto layout = TrayMeterIcon::layout({1}, pixels);
            int green = 0;
            int other = 0;
            for (const auto& fill : fills) {
                if (fill.color == meterGreen) {
                    green += static_cast<int>(fill.rect.height);
                    // The lowest rows of the bar.
                    EXPECT_EQ(fill.rect.maxY(), layout.top + layout.barHeight);
                } else if (fill.color == meterYellow || fill.color == meterRed) {
                    ++other;
                }
            }
            EXPECT_EQ(green, c.greenRows);
            EXPECT_EQ(other, 0);
        }
    }
}

// A held peak near the bottom of the scale marks the bar's lowest row, never
// the row below the bars (the plate's); higher ones the row they reach.
TEST(TrayMeterIcon, AQuietPeakMarksTheLowestRowOfTheBarArea) {
    struct Case {
        double peakDBFS;
        double fraction;  // of the bar height the mark's row reaches
    };
    const Case cases[] = {{-59.9, 0}, {-59.0, 0}, {-30.0, 0.5}};
    for (const int pixels : {16, 22, 48}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(pixels) + " px, peak " + std::to_string(c.peakDBFS) + " dBFS");
            MeterReading reading;
            reading.level = -80.0;
            reading.peak = c.peakDBFS;
            const auto row = rowOf({{Channel(&reading)}});
            const auto fills = TrayMeterIcon::draw(row, pixels);
            const auto layout = TrayMeterIcon::layout({1}, pixels);
            const int bottom = layout.top + layout.barHeight;
            const int reach = std::max(static_cast<int>(std::lround(c.fraction * layout.barHeight)), 1);
            std::vector<Rect> marks;
            for (const auto& fill : fills) {
                if (fill.color == row.peakColor()) marks.push_back(fill.rect);
            }
            EXPECT_EQ(marks, (std::vector<Rect>{{static_cast<double>(layout.left), static_cast<double>(bottom - reach),
                                                 static_cast<double>(layout.barWidth), 1}}));
        }
    }
}

// A panel's shade is not the application's: the shapes lie on a plate of
// the label colour's opposite, one pixel wider all round, painted first.
TEST(TrayMeterIcon, ShapesLieOnAPlateOfTheOppositeShade) {
    const struct {
        Color label;
        Color plate;
    } looks[] = {{{0, 0, 0, 1}, {1, 1, 1, 1}},
                 {{1, 1, 1, 1}, {0, 0, 0, 1}},
                 {{0.3, 0.3, 0.3, 1}, {1, 1, 1, 1}},
                 {{0.7, 0.7, 0.7, 1}, {0, 0, 0, 1}}};
    for (const auto& look : looks) {
        const MenuBarAppearance appearance{look.label};
        EXPECT_EQ(appearance.outlineColor(), look.plate) << look.label.red;
        auto row = rowOf({{Channel(0.5, 0.7), Channel(0, std::nullopt)}});
        row.appearance = appearance;
        const auto fills = TrayMeterIcon::draw(row, 22);
        // Two columns 2 wide at x 8 and 11, rows 1 … 20: plates 4 wide from x 7 and 10, rows 0 … 21.
        ASSERT_GE(fills.size(), 2u);
        EXPECT_EQ(fills[0], (FillRect{{7, 0, 4, 22}, look.plate}));
        EXPECT_EQ(fills[1], (FillRect{{10, 0, 4, 22}, look.plate}));
        for (std::size_t i = 2; i < fills.size(); ++i) EXPECT_NE(fills[i].color, look.plate) << i;
    }
}

// On a Mac the static icon is a template: the same three bars in opaque
// black with nothing behind them (a plate would be tinted into a solid
// square), whatever the label colour; elsewhere the outlined icon.
TEST(TrayMeterIcon, AMacGetsTheIconAsATemplateOfTheBarsAlone) {
    EXPECT_EQ(TrayMeterIcon::iconStyle(HostPlatform::macOS), TrayMeterIcon::IconStyle::menuBarTemplate);
    EXPECT_EQ(TrayMeterIcon::iconStyle(HostPlatform::gnuLinux), TrayMeterIcon::IconStyle::outlined);
    const MenuBarAppearance light{{1, 1, 1, 1}};
    for (const int pixels : {16, 22, 44}) {
        const auto outlined = TrayMeterIcon::drawIcon(light, pixels);
        const auto templ = TrayMeterIcon::drawIcon(light, pixels, TrayMeterIcon::IconStyle::menuBarTemplate);
        ASSERT_EQ(templ.size(), 3u) << pixels;
        for (std::size_t i = 0; i < templ.size(); ++i) {
            EXPECT_EQ(templ[i].rect, outlined[3 + i].rect) << pixels;
            EXPECT_EQ(templ[i].color, (Color{0, 0, 0, 1})) << pixels;
        }
    }
}

// The static icon at every size a host uses: whole pixels, inside the
// image, the three bars in the label colour scaled by a whole factor and
// centred, each on its plate.
TEST(TrayMeterIcon, TheIconIsDrawnOnWholePixelsAtEverySize) {
    const MenuBarAppearance look{{0, 0, 0, 1}};
    for (const int pixels : TrayMeterIcon::hostSizes) {
        const auto fills = TrayMeterIcon::drawIcon(look, pixels);
        ASSERT_EQ(fills.size(), 6u) << pixels;
        const int unit = std::max(1, (pixels - 2) / 17);
        for (std::size_t i = 0; i < fills.size(); ++i) {
            const Rect& r = fills[i].rect;
            for (const double value : {r.x, r.y, r.width, r.height}) EXPECT_EQ(value, std::round(value)) << pixels;
            EXPECT_GE(r.minX(), 0) << pixels;
            EXPECT_GE(r.minY(), 0) << pixels;
            EXPECT_LE(r.maxX(), pixels) << pixels;
            EXPECT_LE(r.maxY(), pixels) << pixels;
            EXPECT_EQ(fills[i].color, i < 3 ? look.outlineColor() : look.labelColor) << pixels;
        }
        // Bars 6, 11 and 8 units tall from the same base line, 3 units wide.
        EXPECT_EQ(fills[3].rect.width, 3 * unit) << pixels;
        EXPECT_EQ(fills[4].rect.height, 11 * unit) << pixels;
        EXPECT_EQ(fills[3].rect.maxY(), fills[4].rect.maxY()) << pixels;
        // Centred: as much room left of the first bar's unit column as right of the last.
        const double left = fills[3].rect.x - 2 * unit;
        const double right = pixels - (fills[5].rect.maxX() + 2 * unit);
        EXPECT_LE(std::abs(left - right), 1) << pixels;
        EXPECT_EQ(fills[0].rect,
                  (Rect{fills[3].rect.x - 1, fills[3].rect.y - 1, fills[3].rect.width + 2, fills[3].rect.height + 2}))
            << pixels;
    }
}

}  // namespace
}  // namespace peakwell
