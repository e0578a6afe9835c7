#include "core/display/tray_meter_icon.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace peakwell {
namespace {

// The width the bars of one configuration take, without margins.
int usedWidth(const std::vector<int>& bars, int barWidth, int barGap, int bankGap) {
    int width = 0;
    int banks = 0;
    for (const int count : bars) {
        if (count <= 0) continue;
        width += count * barWidth + (count - 1) * barGap;
        ++banks;
    }
    return width + std::max(banks - 1, 0) * bankGap;
}

// Whole pixels of a fraction of the bar height.
int pixelsOf(double fraction, int height) { return static_cast<int>(std::lround(fraction * height)); }

// The plate under `shapes`: each grown by a pixel on every side, kept
// inside the icon, in the outline colour. Fills of one opaque colour, so
// where they overlap nothing differs.
std::vector<FillRect> outlinePlate(const std::vector<Rect>& shapes, const MenuBarAppearance& appearance, int pixels) {
    std::vector<FillRect> plate;
    plate.reserve(shapes.size());
    for (const Rect& shape : shapes) {
        const double left = std::max(shape.minX() - 1, 0.0);
        const double top = std::max(shape.minY() - 1, 0.0);
        const double right = std::min(shape.maxX() + 1, static_cast<double>(pixels));
        const double bottom = std::min(shape.maxY() + 1, static_cast<double>(pixels));
        plate.push_back({{left, top, right - left, bottom - top}, appearance.outlineColor()});
    }
    return plate;
}

}  // namespace

TrayMeterIcon::Layout TrayMeterIcon::layout(const std::vector<int>& channelCounts, int pixels) {
    Layout result;
    pixels = std::max(pixels, 4);
    // A pixel of margin on every side keeps the bars off the tray's edges.
    const int inner = pixels - 2;
    result.top = 1;
    result.barHeight = inner;

    // Widest bars first, then narrower ones, then fewer bars per bank.
    const struct { int barWidth, barGap, bankGap; } styles[] = {{2, 1, 3}, {2, 1, 2}, {1, 1, 2}, {1, 1, 1}};
    for (const auto& style : styles) {
        if (usedWidth(channelCounts, style.barWidth, style.barGap, style.bankGap) <= inner) {
            result.barWidth = style.barWidth;
            result.barGap = style.barGap;
            result.bankGap = style.bankGap;
            result.barsPerBank = channelCounts;
            break;
        }
    }
    if (result.barsPerBank.empty()) {
        // One-pixel bars one pixel apart, and at most `limit` bars per bank:
        // the largest limit that fits.
        result.barWidth = 1;
        result.barGap = 1;
        result.bankGap = 2;
        const int most = channelCounts.empty() ? 0 : *std::max_element(channelCounts.begin(), channelCounts.end());
        for (int limit = most; limit >= 1; --limit) {
            std::vector<int> bars;
            bars.reserve(channelCounts.size());
            for (const int count : channelCounts) bars.push_back(std::min(count, limit));
            if (usedWidth(bars, 1, 1, 2) <= inner || limit == 1) {
                result.barsPerBank = std::move(bars);
                break;
            }
        }
    }
    const int used = usedWidth(result.barsPerBank, result.barWidth, result.barGap, result.bankGap);
    result.left = 1 + std::max(inner - used, 0) / 2;
    return result;
}

std::vector<std::vector<MenuBarMeterRow::Channel>> TrayMeterIcon::bars(const MenuBarMeterRow& row,
                                                                       const Layout& layout) {
    std::vector<std::vector<MenuBarMeterRow::Channel>> result;
    for (std::size_t b = 0; b < row.banks.size() && b < layout.barsPerBank.size(); ++b) {
        const auto& channels = row.banks[b];
        const int count = static_cast<int>(channels.size());
        const int barCount = layout.barsPerBank[b];
        std::vector<MenuBarMeterRow::Channel> merged;
        for (int bar = 0; bar < barCount; ++bar) {
            // Channels [first, last) share this bar, spread as evenly as possible.
            const int first = bar * count / barCount;
            const int last = (bar + 1) * count / barCount;
            MenuBarMeterRow::Channel loudest;
            for (int i = first; i < last; ++i) {
                loudest.level = std::max(loudest.level, channels[static_cast<std::size_t>(i)].level);
                if (const auto& peak = channels[static_cast<std::size_t>(i)].peak) {
                    loudest.peak = std::max(loudest.peak.value_or(0.0), *peak);
                }
            }
            merged.push_back(loudest);
        }
        result.push_back(std::move(merged));
    }
    return result;
}

std::vector<FillRect> TrayMeterIcon::draw(const MenuBarMeterRow& row, int pixels) {
    std::vector<int> counts;
    for (const auto& bank : row.banks) counts.push_back(static_cast<int>(bank.size()));
    const Layout layout = TrayMeterIcon::layout(counts, pixels);
    const auto merged = bars(row, layout);

    std::vector<FillRect> fills;
    const int height = layout.barHeight;
    const int bottom = layout.top + height;  // one past the lowest row of the bars
    const Color track = row.trackColor();
    auto fill = [&fills](double x, double top, double width, double rows, Color color) {
        if (rows > 0 && width > 0) fills.push_back({{x, top, width, rows}, color});
    };
    // The bars' columns first, for the plate under them.
    std::vector<Rect> columns;
    int x = layout.left;
    for (const auto& bank : merged) {
        if (bank.empty()) continue;
        for (std::size_t i = 0; i < bank.size(); ++i) {
            columns.push_back({static_cast<double>(x), static_cast<double>(layout.top),
                               static_cast<double>(layout.barWidth), static_cast<double>(height)});
            x += layout.barWidth + layout.barGap;
        }
        x += layout.bankGap - layout.barGap;
    }
    fills = outlinePlate(columns, row.appearance, pixels);

    x = layout.left;
    for (const auto& bank : merged) {
        if (bank.empty()) continue;
        for (const auto& bar : bank) {
            fill(x, layout.top, layout.barWidth, height, track);
            // Band edges on whole pixels: each band covers the rows its
            // fraction of the level reaches, so colours never mix. A level
            // above the bottom of the scale shows at least its lowest row,
            // however little of a row it reaches: a quiet signal is not silence.
            const int reached = bar.level > 0 ? std::max(pixelsOf(bar.level, height), 1) : 0;
            const int green = std::max(pixelsOf(std::min(bar.level, 0.8), height), std::min(reached, 1));
            const int yellow = std::max(pixelsOf(std::min(bar.level, 0.965), height) - green, 0);
            const int red = reached - green - yellow;
            fill(x, bottom - green, layout.barWidth, green, MenuBarMeterRow::green);
            fill(x, bottom - green - yellow, layout.barWidth, yellow, MenuBarMeterRow::yellow);
            fill(x, bottom - green - yellow - red, layout.barWidth, red, MenuBarMeterRow::red);
            if (bar.peak) {
                // The row the peak reaches, kept inside the bar area.
                const int reach = std::clamp(pixelsOf(*bar.peak, height), 1, height);
                fill(x, bottom - reach, layout.barWidth, 1, row.peakColor());
            }
            x += layout.barWidth + layout.barGap;
        }
        x += layout.bankGap - layout.barGap;
    }
    return fills;
}

TrayMeterIcon::Picture TrayMeterIcon::drawAt(const MenuBarMeterRow& row, const std::vector<int>& sizes) {
    Picture picture;
    picture.reserve(sizes.size());
    for (const int pixels : sizes) picture.push_back(draw(row, pixels));
    return picture;
}

std::vector<FillRect> TrayMeterIcon::drawIcon(const MenuBarAppearance& appearance, int pixels, IconStyle style) {
    const Size size = MenuBarMeterRow::iconSize;
    // The largest whole factor that leaves room for the plate, at least 1.
    const int unit = std::max(1, (pixels - 2) / static_cast<int>(size.width));
    const int width = static_cast<int>(size.width) * unit;
    const int height = static_cast<int>(size.height) * unit;
    const int left = (pixels - width) / 2;
    const int bottom = pixels - (pixels - height) / 2;  // one past the icon's lowest row
    std::vector<Rect> bars;
    for (const FillRect& bar : MenuBarMeterRow::iconBars()) {
        // The icon's y runs upwards from its bottom; the image's down from its top.
        bars.push_back({left + bar.rect.x * unit, bottom - (bar.rect.y + bar.rect.height) * unit, bar.rect.width * unit,
                        bar.rect.height * unit});
    }
    if (style == IconStyle::menuBarTemplate) {
        std::vector<FillRect> fills;
        fills.reserve(bars.size());
        for (const Rect& bar : bars) fills.push_back({bar, {0, 0, 0, 1}});
        return fills;
    }
    std::vector<FillRect> fills = outlinePlate(bars, appearance, pixels);
    for (const Rect& bar : bars) fills.push_back({bar, appearance.labelColor});
    return fills;
}

}  // namespace peakwell
