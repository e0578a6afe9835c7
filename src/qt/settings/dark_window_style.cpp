/*
 * Overrides a single style hint and passes the rest to the Fusion-based parent.
 */
#include "qt/settings/dark_window_style.hpp"

namespace peakwell::ui {

DarkWindowStyle::DarkWindowStyle() : FocusRingStyle(QStringLiteral("Fusion")) {}

int DarkWindowStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    // Must precede the parent's answer: Fusion asks for the menu-like list when the box isn't
    // editable.
    if (hint == QStyle::SH_ComboBox_Popup) return 0;
    return FocusRingStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace peakwell::ui
