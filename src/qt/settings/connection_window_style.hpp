#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "core/platform/text_metrics.hpp"
#include "qt/platform/dark_palette.hpp"

// The look of the connection settings and help window: the text styles it
// names mapped to sizes in device-independent pixels (the sizes of the
// desktop these texts were laid out for), its spacings, and the dimmed
// colour of secondary text.
namespace peakwell::ui::connection_window_style {

// Text styles.
inline constexpr TextFont body = TextFont::system(13);
inline constexpr TextFont title = TextFont::system(17, FontWeight::semibold);
inline constexpr TextFont callout = TextFont::system(12);
inline constexpr TextFont calloutMedium = TextFont::system(12, FontWeight::medium);
inline constexpr TextFont caption = TextFont::system(10);
inline constexpr TextFont monospacedCaption = TextFont::monospaced(10);
// The settings fields hold addresses and ports: their digits have equal
// widths, so a changed digit moves nothing and columns of numbers line up.
// Qt offers no tabular figures of the desktop's font, so a monospaced face.
inline constexpr TextFont field = TextFont::monospaced(13);

// Spacings, in points.
inline constexpr int padding = 22;
inline constexpr int helpSpacing = 16;
inline constexpr int settingsSpacing = 14;
inline constexpr int titleRowSpacing = 12;
inline constexpr int helpTextSpacing = 16;
inline constexpr int helpTextVerticalPadding = 6;
inline constexpr int helpLineSpacing = 3;
// The help text's scroll bar takes room beside the text instead of floating
// over it; this keeps the words off it.
inline constexpr int helpTextScrollBarGap = 6;
inline constexpr int stepSpacing = 8;
inline constexpr int fieldSpacing = 4;
inline constexpr int fieldWidth = 135;
inline constexpr int samplesSpacing = 5;
inline constexpr int samplesHeight = 104;
// The heading wraps to at most this many lines.
inline constexpr int titleLines = 2;

// Secondary text: the window's text colour, dimmed the way the dark desktop
// theme dims its secondary labels. Taken from the window's own palette, not
// from the widget's, which is the desktop's until the widget joins the window.
inline QColor secondaryText() {
    QColor color = darkPalette().color(QPalette::WindowText);
    color.setAlphaF(0.55f);
    return color;
}

// Draws `widget`'s text in the secondary colour.
inline void useSecondaryText(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, secondaryText());
    widget.setPalette(palette);
}

}  // namespace peakwell::ui::connection_window_style
