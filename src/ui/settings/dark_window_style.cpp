/*
 * Bases its widgets on Qt's Fusion style and changes one hint, so combo boxes open a drop-down
 * list, not a menu-like popup.
 */
#include "ui/settings/dark_window_style.hpp"

namespace peakwell::ui {

DarkWindowStyle::DarkWindowStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

int DarkWindowStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace peakwell::ui
