#include "qt/popover/viewer_menu_page_column.hpp"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/shell/viewer_menu_layout.hpp"
#include "qt/opacity/viewer_opacity_widget.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/popover/viewer_menu_colors.hpp"
#include "qt/popover/viewer_menu_row_button.hpp"

namespace peakwell::ui {
namespace {

using Layout = ViewerMenuLayout;

// A slim scroll bar that sits on the dark surface instead of the desktop's
// light trough.
const char* const scrollBarStyle =
    "QScrollBar:vertical { background: transparent; width: 9px; margin: 0; }"
    "QScrollBar::handle:vertical { background: rgba(230, 230, 230, 0.28); border-radius: 3px;"
    "  min-height: 24px; margin: 1px 2px 1px 1px; }"
    "QScrollBar::handle:vertical:hover { background: rgba(230, 230, 230, 0.42); }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }";

}  // namespace

ViewerMenuPageColumn::ViewerMenuPageColumn(MeterModel& model, const FontCatalog& fonts, QWidget* parent)
    : QWidget(parent), model_(model), fonts_(fonts), layout_(new QVBoxLayout(this)), title_(new QLabel(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(static_cast<int>(Layout::pageSpacing));
    layout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    title_->setObjectName(QStringLiteral("pageTitle"));
    title_->setFont(fonts_.font(Layout::pageTitleFont));
    title_->setFixedHeight(static_cast<int>(Layout::pageTitleHeight));
    title_->setContentsMargins(static_cast<int>(Layout::textLeadingPadding), 0,
                               static_cast<int>(Layout::textTrailingPadding), 0);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, ViewerMenuColors::secondary(palette()));
    title_->setPalette(titlePalette);
    layout_->addWidget(title_);
}

void ViewerMenuPageColumn::present(const ViewerMenuPage& page) {
    if (sameRows(page)) {
        for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setRow(page.rows[i]);
        return;
    }
    rebuild(page);
}

std::vector<QWidget*> ViewerMenuPageColumn::keyboardOrder() const {
    std::vector<QWidget*> order(rows_.begin(), rows_.end());
    if (!order.empty() || !body_) return order;
    // The opacity control: its slider, then its reset button.
    for (QWidget* child : body_->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus) order.push_back(child);
    }
    return order;
}

bool ViewerMenuPageColumn::sameRows(const ViewerMenuPage& page) const {
    if (!detail_ || !(*detail_ == page.detail) || rows_.size() != page.rows.size()) return false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->row().title != page.rows[i].title) return false;
    }
    return true;
}

void ViewerMenuPageColumn::rebuild(const ViewerMenuPage& page) {
    // The old page may hold the row whose action led here: it goes once
    // control is back in the event loop.
    if (body_) {
        layout_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = nullptr;
    scrollArea_ = nullptr;
    rows_.clear();
    pendingCentre_.reset();
    detail_ = page.detail;

    title_->setVisible(page.title.has_value());
    title_->setText(QString::fromStdString(page.title.value_or(std::string())));

    if (page.showsOpacityControl()) {
        auto* opacity = new ViewerOpacityWidget(model_, fonts_, this);
        // The control is made for the tray's wider menu; here it takes the column's width.
        opacity->setMinimumSize(0, 0);
        opacity->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        opacity->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        opacity->setFixedHeight(opacity->sizeHint().height());
        opacity->setObjectName(QStringLiteral("opacityControl"));
        body_ = opacity;
    } else if (page.scrolls()) {
        body_ = scrollingRowList(page.rows);
        if (page.centredChoice) pendingCentre_ = *page.centredChoice - 1;
    } else {
        body_ = rowList(page.rows, Layout::pageSpacing);
    }
    layout_->addWidget(body_, page.scrolls() ? 1 : 0);
    if (isVisible()) {
        body_->show();
        layout_->activate();
        centrePendingChoice();
    }
}

QWidget* ViewerMenuPageColumn::rowList(const std::vector<ViewerMenuRow>& rows, double spacing) {
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("pageRows"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(spacing));
    column->setAlignment(Qt::AlignTop);
    for (const auto& row : rows) {
        auto* button = new ViewerMenuRowButton(row, fonts_, list);
        column->addWidget(button);
        rows_.push_back(button);
    }
    return list;
}

QWidget* ViewerMenuPageColumn::scrollingRowList(const std::vector<ViewerMenuRow>& rows) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("channelChoices"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the rows themselves; the list scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // On the scroll bar alone: a style sheet on the scroll area would give
    // the rows inside it the application's palette instead of the popover's
    // (dark text on the dark surface).
    scroll->verticalScrollBar()->setStyleSheet(QString::fromLatin1(scrollBarStyle));
    scroll->viewport()->setAutoFillBackground(false);
    QWidget* list = rowList(rows, Layout::channelChoiceSpacing);
    scroll->setWidget(list);
    // The list lies on the popover's surface (the scroll area fills it with
    // its own colour otherwise).
    list->setAutoFillBackground(false);
    scrollArea_ = scroll;
    return scroll;
}

void ViewerMenuPageColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // By now the children are shown and laid out at their real size.
    centrePendingChoice();
}

void ViewerMenuPageColumn::centrePendingChoice() {
    if (!pendingCentre_ || !scrollArea_ || !scrollArea_->isVisible()) return;
    const int index = *pendingCentre_;
    if (index < 0 || index >= static_cast<int>(rows_.size())) {
        pendingCentre_.reset();
        return;
    }
    if (QLayout* listLayout = scrollArea_->widget()->layout()) listLayout->activate();
    const QRect row = rows_[static_cast<std::size_t>(index)]->geometry();
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    bar->setValue(std::clamp(row.center().y() - scrollArea_->viewport()->height() / 2, bar->minimum(), bar->maximum()));
    pendingCentre_.reset();
}

}  // namespace peakwell::ui
