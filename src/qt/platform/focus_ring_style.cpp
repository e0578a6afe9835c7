/*
 * Lets the base style draw each element first, then lays a rounded ring over it when the option
 * carries State_HasFocus. The three overrides differ in the elements they catch; all take the
 * ring's rectangle and colour from the style option, so the ring follows the palette the widget is
 * drawn with.
 */
#include "qt/platform/focus_ring_style.hpp"

#include <QPainter>
#include <QStyleOption>

namespace peakwell::ui {
namespace {

void drawRing(QPainter& painter, const QRect& around, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(palette.color(QPalette::Highlight), FocusRingStyle::ringWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half the width, 1 for a ring of 2,
    // keeps the stroke inside the rectangle.
    const double inset = FocusRingStyle::ringWidth / 2;
    painter.drawRoundedRect(QRectF(around).adjusted(inset, inset, -inset, -inset), 4, 4);
    painter.restore();
}

}  // namespace

FocusRingStyle::FocusRingStyle() = default;

FocusRingStyle::FocusRingStyle(const QString& key) : QProxyStyle(key) {}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelLineEdit && option && painter && (option->state & State_HasFocus)) {
        drawRing(*painter, option->rect, option->palette);
    }
}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && option && painter && (option->state & State_HasFocus)) {
        drawRing(*painter, option->rect, option->palette);
    }
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (!option || !painter || !(option->state & State_HasFocus)) return;
    if (control == CC_ToolButton || control == CC_ComboBox) {
        drawRing(*painter, option->rect, option->palette);
    } else if (control == CC_Slider) {
        // Growing the handle's rectangle by 2 on each side puts the stroke around the handle
        // instead of over it; the intersection keeps the ring within the slider where the handle
        // nears an edge.
        const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
        drawRing(*painter, handle.adjusted(-2, -2, 2, 2).intersected(option->rect), option->palette);
    }
}

}  // namespace peakwell::ui
