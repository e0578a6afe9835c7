#pragma once

#include <array>
#include <vector>

#include "core/display/draw_command.hpp"
#include "core/display/menu_bar_meter_row.hpp"
#include "core/platform/host_platform.hpp"

namespace peakwell {

// The tray's live meters drawn for a square icon of a given number of device
// pixels. Linux trays show icons square and scale whatever they are handed,
// which blurs the 2-point bars of the wide menu-bar row into a smear. Here
// every bar, gap and colour band lies on whole pixels, nothing is scaled,
// and when the channels do not fit, neighbouring channels share a bar that
// shows the loudest of them (an overload on any channel stays visible).
//
// Coordinates are image pixels: origin top-left, y down.
struct TrayMeterIcon {
    // The image sizes, in pixels, that StatusNotifierItem hosts draw tray
    // items at (16 to 48, and twice that on a screen of scale 2). Such a
    // host picks one and scales it, so each is offered drawn for itself.
    static constexpr std::array<int, 8> hostSizes{16, 22, 24, 32, 44, 48, 64, 96};

    // How the banks are laid out in the icon.
    struct Layout {
        int barWidth = 1;              // pixels
        int barGap = 1;                // between bars of a bank
        int bankGap = 2;               // between banks
        std::vector<int> barsPerBank;  // bars shown for each bank
        int left = 0;                  // x of the first bar
        int top = 0;                   // y of the top of the bar area
        int barHeight = 0;             // pixels
        bool operator==(const Layout&) const = default;
    };

    // The layout for banks of `channelCounts` channels in a `pixels` × `pixels` icon.
    static Layout layout(const std::vector<int>& channelCounts, int pixels);

    // The row's channels merged onto the layout's bars: level and peak the
    // largest of the channels a bar stands for.
    static std::vector<std::vector<MenuBarMeterRow::Channel>> bars(const MenuBarMeterRow& row, const Layout& layout);

    // The fills of the icon, in painting order (the outline plate, tracks,
    // bands, peaks).
    static std::vector<FillRect> draw(const MenuBarMeterRow& row, int pixels);

    // The images of one picture, one list of fills per size: what the tray
    // is handed, and what tells whether a new row changes any pixel.
    using Picture = std::vector<std::vector<FillRect>>;
    // The row drawn at each of `sizes` (pixels).
    static Picture drawAt(const MenuBarMeterRow& row, const std::vector<int>& sizes);

    // How the static icon is handed to the tray. A Mac's menu bar takes a
    // template image (its shapes in black, of which only the coverage
    // counts) and tints it for its own light or dark look, so the icon is
    // the bars alone and marked as such. Linux trays show an image as it
    // comes, on panels of any colour: there the bars are in the label
    // colour on their outline plate.
    enum class IconStyle { outlined, menuBarTemplate };
    static constexpr IconStyle iconStyle(HostPlatform platform) {
        return platform == HostPlatform::macOS ? IconStyle::menuBarTemplate : IconStyle::outlined;
    }

    // The static icon's three bars (MenuBarMeterRow::iconBars) for a
    // `pixels` × `pixels` icon: scaled by the largest whole factor that
    // fits, centred on whole pixels, drawn in `style`.
    static std::vector<FillRect> drawIcon(const MenuBarAppearance& appearance, int pixels,
                                          IconStyle style = IconStyle::outlined);
};

}  // namespace peakwell
