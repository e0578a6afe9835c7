#include "core/display/application_icon.hpp"

#include <algorithm>
#include <cmath>

#include "core/display/menu_bar_meter_row.hpp"
#include "core/display/meter_palette.hpp"

namespace peakwell {
namespace {

int whole(double value) { return static_cast<int>(std::lround(value)); }

// The bars take about seven tenths of the image's width: the tile keeps a
// dark frame around them that reads as a meter panel at every size.
constexpr double barsShareOfWidth = 0.72;
// The tile's corners, as a share of its side.
constexpr double cornerShare = 0.2;

}  // namespace

ApplicationIcon::Layout ApplicationIcon::layout(int pixels) {
    Layout result;
    pixels = std::max(pixels, 8);
    result.pixels = pixels;
    // A sixteenth of the side stays free around the tile (none below 32
    // pixels, where every pixel is needed for the bars).
    result.tileInset = pixels >= 32 ? pixels / 16 : pixels / 24;
    result.cornerRadius = (pixels - 2 * result.tileInset) * cornerShare;

    // The tray icon's bars, measured in its own points: equal widths at an
    // equal pitch, standing on one baseline.
    const std::vector<FillRect> bars = MenuBarMeterRow::iconBars();
    const double motifWidth = bars.back().rect.maxX() - bars.front().rect.minX();
    const double pitch = bars.size() > 1 ? bars[1].rect.minX() - bars[0].rect.minX() : bars[0].rect.width;
    double tallest = 0;
    for (const FillRect& bar : bars) tallest = std::max(tallest, bar.rect.height);

    // Points to pixels; widths, pitch and heights each rounded to whole pixels.
    const double unit = pixels * barsShareOfWidth / motifWidth;
    result.barWidth = std::max(1, whole(bars.front().rect.width * unit));
    result.barPitch = std::max(result.barWidth + 1, whole(pitch * unit));
    result.trackHeight = std::max(1, whole(tallest * unit));
    for (const FillRect& bar : bars) {
        result.barHeights.push_back(std::clamp(whole(bar.rect.height * unit), 1, result.trackHeight));
    }

    const int width = result.barPitch * (static_cast<int>(bars.size()) - 1) + result.barWidth;
    result.left = (pixels - width) / 2;
    result.top = (pixels - result.trackHeight) / 2;
    return result;
}

DisplayList ApplicationIcon::draw(int pixels) {
    const Layout layout = ApplicationIcon::layout(pixels);
    DisplayList commands;
    const double tileSide = layout.pixels - 2 * layout.tileInset;
    commands.push_back(FillRoundedRect{{double(layout.tileInset), double(layout.tileInset), tileSide, tileSide},
                                       layout.cornerRadius,
                                       meter_palette::panelBackground});

    // The meter window's bands: green up to 80 % of the track, yellow up to
    // 96.5 %, red above; the band edges rounded to whole pixels.
    const int bottom = layout.top + layout.trackHeight;
    const int greenEnd = whole(meter_palette::greenBandEnd * layout.trackHeight);
    const int yellowEnd = whole(meter_palette::yellowBandEnd * layout.trackHeight);
    const struct {
        int from, to;
        Color color;
    } bands[] = {
        {0, greenEnd, meter_palette::levelGreen},
        {greenEnd, yellowEnd, meter_palette::levelYellow},
        {yellowEnd, layout.trackHeight, meter_palette::levelRed},
    };

    int x = layout.left;
    for (const int height : layout.barHeights) {
        commands.push_back(
            FillRect{{double(x), double(layout.top), double(layout.barWidth), double(layout.trackHeight)},
                     meter_palette::trackBackground});
        for (const auto& band : bands) {
            const int to = std::min(band.to, height);
            if (to <= band.from) continue;
            commands.push_back(FillRect{
                {double(x), double(bottom - to), double(layout.barWidth), double(to - band.from)}, band.color});
        }
        x += layout.barPitch;
    }
    return commands;
}

}  // namespace peakwell
