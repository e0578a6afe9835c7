#pragma once

#include <QProxyStyle>

namespace peakwell::ui {

// A style that draws the keyboard focus as a clear ring in the palette's
// highlight colour around buttons, tool buttons, text fields, pop-up
// pickers and the slider's handle.
// Fusion on the program's dark surfaces marks a focused button with the
// same thin frame as the default button, so without the ring a keyboard
// user cannot tell "Done" with the focus from "Apply" without it.
class FocusRingStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Over the application's style.
    FocusRingStyle();
    // Over the style named `key` ("Fusion").
    explicit FocusRingStyle(const QString& key);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    static constexpr double ringWidth = 2;
};

}  // namespace peakwell::ui
