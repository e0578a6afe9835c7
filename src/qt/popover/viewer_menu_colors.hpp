#pragma once

#include <QColor>
#include <QPalette>

#include "core/shell/viewer_menu_layout.hpp"
#include "qt/platform/dark_palette.hpp"

namespace peakwell::ui {

// The few colours of the context popover, all from the popover's palette:
// text in the primary colour, headings and symbols in a secondary one (the
// primary colour partly transparent, as the desktop's secondary labels on
// a dark surface), hairlines and the shown page's highlight.
struct ViewerMenuColors {
    static QColor primary(const QPalette& palette) { return palette.color(QPalette::WindowText); }
    static QColor secondary(const QPalette& palette) { return withOpacity(primary(palette), 0.55); }
    static QColor divider(const QPalette& palette) { return withOpacity(primary(palette), 0.14); }
    static QColor border(const QPalette& palette) { return withOpacity(primary(palette), 0.22); }
    static QColor highlight(const QPalette& palette) {
        return withOpacity(primary(palette), ViewerMenuLayout::highlightOpacity);
    }

    // The keyboard focus: the dark palette's highlight, which stands out on
    // the popover's surface. Not the row's own palette: rows in the
    // scrolling channel list get the desktop's through its style sheet.
    static QColor focusRing() { return darkPalette().color(QPalette::Highlight); }

    static QColor withOpacity(QColor color, double opacity) {
        color.setAlphaF(static_cast<float>(opacity));
        return color;
    }
};

}  // namespace peakwell::ui
