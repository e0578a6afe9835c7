#pragma once

#include <optional>

#include "core/display/menu_bar_meter_row.hpp"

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

    // Shows the static icon (MenuBarMeterRow::iconBars, a template image
    // tinted by the system), in a square item.
    virtual void showIcon() = 0;
    // Shows the live meters of `row` (MenuBarMeterRow::draw), in an item as
    // wide as the row's image.
    virtual void showMeterRow(const MenuBarMeterRow& row) = 0;
};

}  // namespace peakwell
