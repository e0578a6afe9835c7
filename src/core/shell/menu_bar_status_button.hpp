#pragma once

#include <optional>
#include <vector>

#include "core/display/menu_bar_meter_row.hpp"
#include "core/display/tray_meter_icon.hpp"

namespace peakwell {

// The menu-bar item's button as the menu-bar controller drives it: what it
// measures and looks like, and the two images it can show. The toolkit's
// tray implements it; the controller decides which image and when.
class MenuBarStatusButton {
public:
    virtual ~MenuBarStatusButton() = default;

    // The button's height in points; 0 or less when not known yet.
    virtual double height() const = 0;
    // The height of the bar the button sits in, used when the button has none.
    virtual double statusBarThickness() const = 0;
    // Device pixels per point of the screen the button is on; none when unknown.
    virtual std::optional<double> backingScale() const = 0;
    // The look the image is drawn for (dark or light bar).
    virtual MenuBarAppearance appearance() const = 0;
    // The square sizes, in pixels, the tray's images are drawn at.
    virtual std::vector<int> imagePixels() const = 0;
    // Whether every image travels to a tray host that reads and draws it
    // again (a StatusNotifierItem host, over D-Bus), rather than into a
    // window of the program's own.
    virtual bool imagesTravelToHost() const = 0;

    // Shows the static icon (MenuBarMeterRow::iconBars, a template image
    // tinted by the system), in a square item.
    virtual void showIcon() = 0;
    // Shows the live meters of a row: `picture` is the row drawn at each of
    // imagePixels() (TrayMeterIcon::drawAt).
    virtual void showMeterRow(const MenuBarMeterRow& row, const TrayMeterIcon::Picture& picture) = 0;
};

}  // namespace peakwell
