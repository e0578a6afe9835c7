/*
 * Builds a pop-up around a shared menu content object and keeps its widgets in step with it.
 * open() obtains the content, wraps it in a widget and places that on the screen. From then on a
 * change in the content queues one refresh(), which rewrites the header, the left column and the
 * page, then links the tab order again. Rows are updated in place while their titles match and
 * rebuilt otherwise. Closing runs the other way: Escape goes to the content, whose callback closes
 * the widget, and hiding the widget reports back to the content.
 */
#include "qt/popover/viewer_context_menu_popover.hpp"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/shell/viewer_menu_layout.hpp"
#include "qt/platform/accessibility_hidden.hpp"
#include "qt/platform/dark_palette.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/popover/viewer_menu_colors.hpp"
#include "qt/popover/viewer_menu_page_column.hpp"
#include "qt/popover/viewer_menu_row_button.hpp"

namespace peakwell::ui {
namespace {

using Layout = ViewerMenuLayout;

// Truncates towards zero, so a length of 10.9 becomes 10 pixels.
int points(double length) { return static_cast<int>(length); }

}  // namespace

ViewerContextMenuPopover* ViewerContextMenuPopover::open(ViewerContextMenu& menu, MeterModel& model,
                                                         const FontCatalog& fonts, QWidget& window,
                                                         QPoint positionInWindow) {
    // The content closes its popover through this; the popover may be gone
    // by then (closed by a click elsewhere), so it is held weakly.
    auto popover = std::make_shared<QPointer<ViewerContextMenuPopover>>();
    const Point location{static_cast<double>(positionInWindow.x()), static_cast<double>(positionInWindow.y())};
    const Rect bounds{0, 0, static_cast<double>(window.width()), static_cast<double>(window.height())};
    // The widget's constructor needs the content, and the content's callback needs the widget. The
    // shared holder breaks the circle: it is empty while show() runs and filled once the widget
    // exists, so a close requested before that does nothing.
    auto content = menu.show(location, bounds, /*flipped=*/true, [popover] {
        if (*popover) (*popover)->close();
    });
    auto* widget = new ViewerContextMenuPopover(std::move(content), model, fonts, &window);
    *popover = widget;
    const Rect anchor = ViewerContextMenu::anchor(location);
    // The popover opens from the right edge of the anchor rectangle, at its vertical middle, in
    // global coordinates.
    widget->popUp(window.mapToGlobal(QPoint(static_cast<int>(anchor.maxX()), static_cast<int>(anchor.midY()))));
    return widget;
}

ViewerContextMenuPopover::ViewerContextMenuPopover(std::shared_ptr<ViewerMenuContent> content, MeterModel& model,
                                                   const FontCatalog& fonts, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), content_(std::move(content)), fonts_(fonts) {
    setObjectName(QStringLiteral("viewerContextMenu"));
    // Deletion follows close(), not a mere hide(), so the callback given to the content calls
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come before the header and the dividers are made: they derive their colours from
    // palette().
    setPalette(darkPalette());
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    const Size size = content_->contentSize();
    setFixedSize(points(size.width), points(size.height));

    auto* column = new QVBoxLayout(this);
    const int padding = points(Layout::padding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(points(Layout::spacing));

    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("statusHeader"));
    header_->setFont(fonts_.font(Layout::headerFont));
    header_->setWordWrap(true);
    header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setContentsMargins(points(Layout::textLeadingPadding), 0, points(Layout::textTrailingPadding), 0);
    const double lineHeight = fonts_.metrics(Layout::headerFont).lineSpacing();
    header_->setMinimumHeight(points(Layout::headerMinimumHeight));
    // Long status text may wrap up to the line limit. With a line spacing of 15.4 and a limit of
    // two lines the height would be capped at 31, rounded up so the last line is not cut. The
    // outer max keeps the maximum from falling below the minimum when the font is small.
    header_->setMaximumHeight(std::max(points(Layout::headerMinimumHeight),
                                       static_cast<int>(std::ceil(lineHeight * Layout::headerMaximumLines))));
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::WindowText, ViewerMenuColors::secondary(palette()));
    header_->setPalette(headerPalette);
    column->addWidget(header_);
    column->addWidget(divider(Qt::Horizontal, 0));

    auto* columns = new QHBoxLayout();
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(points(Layout::spacing));
    mainColumn_ = new QWidget(this);
    mainColumn_->setObjectName(QStringLiteral("mainColumn"));
    mainColumn_->setFixedWidth(points(Layout::mainColumnWidth));
    mainLayout_ = new QVBoxLayout(mainColumn_);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(points(Layout::mainColumnSpacing));
    mainLayout_->setAlignment(Qt::AlignTop);
    page_ = new ViewerMenuPageColumn(model, fonts_, this);
    page_->setObjectName(QStringLiteral("pageColumn"));
    columns->addWidget(mainColumn_, 0, Qt::AlignTop);
    columns->addWidget(divider(Qt::Vertical, 0));
    columns->addWidget(page_, 1);
    column->addLayout(columns, 1);

    // Called directly, not queued, so the rows exist before popUp() shows the widget.
    refresh();
    changes_ = content_->changes().sink([this](const Unit&) { scheduleRefresh(); });
}

ViewerContextMenuPopover::~ViewerContextMenuPopover() = default;

void ViewerContextMenuPopover::popUp(QPoint anchor) {
    // Beside the anchor, its middle level with it; on the other side when
    // there is no room on the right, and never off the screen.
    QPoint origin(anchor.x(), anchor.y() - height() / 2);
    // An anchor on no screen gives null, and the position then stays as computed.
    if (QScreen* screen = QGuiApplication::screenAt(anchor)) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On a screen spanning 0 to 1919,
        // a popover 400 wide anchored at 1800 would reach 2200, past 1920, so it moves to 1399 and
        // ends just left of the anchor.
        if (origin.x() + width() > area.right() + 1) origin.setX(anchor.x() - 1 - width());
        // std::clamp needs its upper bound to be no less than the lower. The inner max ensures
        // that for a popover larger than the screen, which then keeps its left and top edges
        // visible.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(origin);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void ViewerContextMenuPopover::scheduleRefresh() {
    // Once per turn of the event loop however many changes came, and never
    // inside the row action that caused them.
    if (refreshPending_) return;
    refreshPending_ = true;
    // With `this` as the context object, the queued call is dropped if the popover is deleted
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so a change reported during refresh() queues another pass
            // instead of being lost.
            refreshPending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void ViewerContextMenuPopover::refresh() {
    header_->setText(QString::fromStdString(content_->statusText()));
    header_->setToolTip(QString::fromStdString(content_->statusDetail()));
    presentMainColumn(content_->mainColumn());
    page_->present(content_->page());
    // Last, because both columns may just have replaced their rows.
    orderKeyboardFocus();
}

void ViewerContextMenuPopover::focusShownPageRow() {
    ViewerMenuRowButton* first = nullptr;
    for (const auto& section : mainRows_) {
        for (ViewerMenuRowButton* row : section) {
            if (!first) first = row;
            if (row->row().highlighted) {
                row->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
    // With no highlighted row the first one takes the focus; with no rows at all the focus stays
    // where it is.
    if (first) first->setFocus(Qt::TabFocusReason);
}

void ViewerContextMenuPopover::orderKeyboardFocus() {
    std::vector<QWidget*> order;
    for (const auto& section : mainRows_) order.insert(order.end(), section.begin(), section.end());
    const std::vector<QWidget*> page = page_->keyboardOrder();
    order.insert(order.end(), page.begin(), page.end());
    // Links neighbours pair by pair: rows A and B followed by page widget C give A to B, then B to
    // C. Fewer than two widgets leave nothing to link.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Compares section sizes and titles by position only. A row that differs just in its highlight
// still counts as the same, so its button is kept.
bool ViewerContextMenuPopover::sameMainRows(const std::vector<std::vector<ViewerMenuRow>>& sections) const {
    if (sections.size() != mainRows_.size()) return false;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        if (sections[s].size() != mainRows_[s].size()) return false;
        for (std::size_t r = 0; r < sections[s].size(); ++r) {
            if (sections[s][r].title != mainRows_[s][r]->row().title) return false;
        }
    }
    return true;
}

void ViewerContextMenuPopover::presentMainColumn(const std::vector<std::vector<ViewerMenuRow>>& sections) {
    // Reusing the buttons keeps the keyboard focus on its row across a refresh; a rebuild would
    // destroy the focused one.
    if (sameMainRows(sections)) {
        for (std::size_t s = 0; s < sections.size(); ++s) {
            for (std::size_t r = 0; r < sections[s].size(); ++r) mainRows_[s][r]->setRow(sections[s][r]);
        }
        return;
    }
    // Rows come and go with the visible groups; the old ones may still be
    // running the action that hid a group, so they leave with the event loop.
    while (QLayoutItem* item = mainLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden and detached at once, since the deletion comes later and the old row would
            // otherwise remain visible beside the new ones.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }
    // These pointers do not own the buttons, which are now detached and due for deletion, so they
    // must go before anything reads the rows again.
    mainRows_.clear();
    const int dividerPadding = points(Layout::dividerPadding);
    for (std::size_t s = 0; s < sections.size(); ++s) {
        // Dividers stand between sections only: three sections get two.
        if (s > 0) mainLayout_->addWidget(divider(Qt::Horizontal, dividerPadding));
        // Added even for an empty section, so the indexes keep matching the content's sections in
        // sameMainRows().
        mainRows_.emplace_back();
        for (const auto& row : sections[s]) {
            auto* button = new ViewerMenuRowButton(row, fonts_, mainColumn_);
            mainLayout_->addWidget(button);
            mainRows_.back().push_back(button);
        }
    }
}

QWidget* ViewerContextMenuPopover::divider(Qt::Orientation orientation, int padding) {
    // A hairline in its own box, so the padding around it is part of the
    // divider. Only seen: a screen reader goes from row to row.
    auto* box = new QWidget(this);
    hideFromAccessibility(*box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, padding, 0, padding);
    layout->setSpacing(0);
    auto* line = new QFrame(box);
    line->setFrameShape(QFrame::NoFrame);
    // The line is not a frame shape but a one-pixel widget filled with its Window colour, which is
    // why the palette below sets that role.
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, ViewerMenuColors::divider(palette()));
    line->setPalette(linePalette);
    // The thickness is fixed across the line, and the box stretches along it. The padding is above
    // and below in both orientations.
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        line->setFixedWidth(1);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    layout->addWidget(line);
    return box;
}

void ViewerContextMenuPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Goes through the content, so that it decides on the closing; QWidget's own handler would
        // close the pop-up directly.
        content_->dismiss();
        return;
    }
    // Up and Down walk the rows as in a menu, like Shift+Tab and Tab.
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        event->accept();
        // Follows the chain set by orderKeyboardFocus(), so the arrows also cross from the left
        // column into the page.
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewerContextMenuPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Tied to hiding rather than to close(), so a plain hide() is reported as well.
    content_->popoverDidClose();
}

void ViewerContextMenuPopover::paintEvent(QPaintEvent*) {
    // A hairline border sets the pop-up apart from a dark window beneath it.
    QPainter painter(this);
    painter.setPen(ViewerMenuColors::border(palette()));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel beyond the rectangle's width and height. For a 300 by
    // 200 widget the rectangle shrinks to 299 by 199, which puts the right and bottom lines on the
    // last visible pixels.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace peakwell::ui
