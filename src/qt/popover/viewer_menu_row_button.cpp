/*
 * Draws and drives a single popover row, with every visible part painted by hand rather than by
 * the widget style. State enters through setRow(), which stores it in row_, copies the title into
 * the button's text and requests a repaint; paintEvent() then draws from row_, the pressed state
 * and the focus. Mouse, Space and Return all end in the clicked signal, which leads to choose().
 * sizeHint() adds up the same columns that paintEvent() steps through, so a change to one needs
 * the same change in the other.
 */
#include "qt/popover/viewer_menu_row_button.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/shell/viewer_menu_layout.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/popover/viewer_menu_colors.hpp"

namespace peakwell::ui {
namespace {

using Layout = ViewerMenuLayout;

// The system symbols the rows name, drawn as strokes so they look the same
// whatever fonts the desktop has.
void drawCheckmark(QPainter& painter, const QRectF& box, const QColor& color) {
    // The offsets are fixed and do not scale with the box; only the vertical middle follows its
    // height. In a box 24 high starting at x 0, the tick runs (1.5, 12.5), (4.5, 15.5), (10.5,
    // 8.5), so the column needs a little over 11 units of width to hold the stroke and its round
    // cap.
    QPainterPath path;
    const double midY = box.center().y();
    path.moveTo(box.left() + 1.5, midY + 0.5);
    path.lineTo(box.left() + 4.5, midY + 3.5);
    path.lineTo(box.left() + 10.5, midY - 3.5);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void drawChevron(QPainter& painter, const QRectF& box, const QColor& color) {
    // Fixed size too: 3.5 wide and 8 tall around the middle, with the point at x 6 of the box.
    QPainterPath path;
    const double midY = box.center().y();
    path.moveTo(box.left() + 2.5, midY - 4);
    path.lineTo(box.left() + 6, midY);
    path.lineTo(box.left() + 2.5, midY + 4);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace

ViewerMenuRowButton::ViewerMenuRowButton(ViewerMenuRow row, const FontCatalog& fonts, QWidget* parent)
    : QAbstractButton(parent), fonts_(fonts) {
    // Tab reaches every row; a click does not leave a focus ring behind.
    // Escape is not a row's key: it goes on to the popover, which closes.
    setFocusPolicy(Qt::TabFocus);
    // paintEvent() draws with this font but measures with the catalog's metrics for the same
    // entry, so both must name rowFont or titles are cut in the wrong place.
    setFont(fonts_.font(Layout::rowFont));
    setFixedHeight(static_cast<int>(Layout::rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ViewerMenuRowButton::choose);
    // Runs against a default row_, so whatever differs from that default is reported as a change.
    setRow(std::move(row));
}

void ViewerMenuRowButton::setRow(ViewerMenuRow row) {
    // Compared before row_ is overwritten, as the old state is gone afterwards. The check mark is
    // optional, so going from no value to false counts as a change although both paint no tick.
    const bool checkChanged = row_.checked != row.checked;
    const bool selectionChanged = row_.highlighted != row.highlighted;
    row_ = std::move(row);
    const QString title = QString::fromStdString(row_.title);
    setObjectName(title);
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(QString::fromStdString(row_.accessibilityValue()));
    if (checkChanged || selectionChanged) {
        // The flags say which states changed, not their new values. The event goes out after the
        // names and description are set, so a reader that queries the row on receiving it gets the
        // new ones.
        QAccessible::State changed;
        changed.checked = checkChanged;
        changed.selected = selectionChanged;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // The check mark, highlight and chevron are unknown to the base class, so the repaint has to
    // be requested here.
    update();
}

void ViewerMenuRowButton::keyPressEvent(QKeyEvent* event) {
    // Return chooses the focused row as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Accepted first, because click() runs the row's action; nothing in this handler touches
        // the row after it.
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ViewerMenuRowButton::choose() {
    // The action may close the popover and change the content this row
    // came from: run a copy.
    const auto action = row_.choose;
    // A row without an action can still be clicked; nothing happens.
    if (action) action();
}

void ViewerMenuRowButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (row_.hover) {
        // Copied like the action in choose(): a callback that led to setRow() would otherwise
        // replace the function while it runs.
        const auto hover = row_.hover;
        hover(true);
    }
}

void ViewerMenuRowButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (row_.hover) {
        const auto hover = row_.hover;
        hover(false);
    }
}

QSize ViewerMenuRowButton::sizeHint() const {
    const double textWidth = fonts_.metrics(Layout::rowFont).horizontalAdvance(text());
    // The check mark column counts even when the row is unchecked, so the width stays the same
    // when the mark comes and goes. The chevron counts only on rows that have one.
    double width = 2 * Layout::rowHorizontalPadding + Layout::checkmarkWidth + Layout::rowItemSpacing + textWidth;
    if (row_.trailing) width += Layout::rowItemSpacing + Layout::trailingSymbolWidth;
    // Rounded up, as cutting the fraction off would leave the title slightly short of room and
    // elide it: 120.3 becomes 121.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(Layout::rowHeight)};
}

// No minimum width: a narrow column may squeeze the row, and paintEvent() shortens the title to
// fit.
QSize ViewerMenuRowButton::minimumSizeHint() const { return {0, static_cast<int>(Layout::rowHeight)}; }

void ViewerMenuRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QColor primary = ViewerMenuColors::primary(palette());

    if (row_.highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewerMenuColors::highlight(palette()));
        painter.drawRoundedRect(bounds, Layout::highlightCornerRadius, Layout::highlightCornerRadius);
    }

    // A pressed row dims its label, as a plain button does.
    const QColor text = isDown() ? ViewerMenuColors::withOpacity(primary, 0.6) : primary;

    // From here x is the left edge of the free space and right its right edge; each column drawn
    // moves its edge inwards and the title gets what remains.
    double x = Layout::rowHorizontalPadding;
    if (row_.checked.value_or(false))
        drawCheckmark(painter, QRectF(x, 0, Layout::checkmarkWidth, bounds.height()), text);
    // Advances with or without a tick, so titles line up across rows.
    x += Layout::checkmarkWidth + Layout::rowItemSpacing;

    double right = bounds.width() - Layout::rowHorizontalPadding;
    if (row_.trailing) {
        right -= Layout::trailingSymbolWidth;
        drawChevron(painter, QRectF(right, 0, Layout::trailingSymbolWidth, bounds.height()),
                    isDown() ? ViewerMenuColors::withOpacity(text, 0.35) : ViewerMenuColors::secondary(palette()));
        right -= Layout::rowItemSpacing;
    }

    // In a very narrow row the edges can cross: x 40 and right 30 give a width of 0, not -10.
    const QRectF titleBox(x, 0, std::max(0.0, right - x), bounds.height());
    const QFontMetricsF& metrics = fonts_.metrics(Layout::rowFont);
    painter.setFont(font());
    painter.setPen(text);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(this->text(), Qt::ElideRight, titleBox.width()));

    // The keyboard's place: a ring inside the row's own rounded shape.
    if (hasFocus()) {
        painter.setPen(QPen(ViewerMenuColors::focusRing(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pen, so the stroke's outer edge meets the row's edge instead
        // of being clipped there.
        painter.drawRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), Layout::highlightCornerRadius,
                                Layout::highlightCornerRadius);
    }
}

}  // namespace peakwell::ui
