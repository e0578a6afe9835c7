#pragma once

#include "qt/platform/focus_ring_style.hpp"

namespace peakwell::ui {

// Fusion, which draws with the palette it is given where some desktop styles
// draw their own light theme, with pop-up pickers that list their items in a
// plain list: Fusion's menu-like list takes the desktop's menu colours
// instead of the window's.
//
// It draws a clear ring around the control with the keyboard focus (Fusion's
// own mark for a focused button is the default button's frame).
class DarkWindowStyle final : public FocusRingStyle {
    Q_OBJECT

public:
    DarkWindowStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace peakwell::ui
