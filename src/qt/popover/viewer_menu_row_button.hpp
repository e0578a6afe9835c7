#pragma once

#include <QAbstractButton>

#include "core/shell/viewer_menu_row.hpp"

namespace peakwell::ui {

class FontCatalog;

// One row of the meter window's context popover: a check mark column, the
// title on one line and, on rows that open a page, a chevron at the right
// end; the shown page's row sits on a faint rounded highlight. The whole
// row is the click target. It forwards the click to the row's action and
// the pointer entering and leaving to the row's hover; what they do is the
// core's business.
//
// The row's object name and accessible name are its title, so a row can be
// found by what it says.
class ViewerMenuRowButton final : public QAbstractButton {
    Q_OBJECT

public:
    ViewerMenuRowButton(ViewerMenuRow row, const FontCatalog& fonts, QWidget* parent = nullptr);

    // Takes the new state of the same line (check mark, highlight, actions).
    void setRow(ViewerMenuRow row);
    const ViewerMenuRow& row() const { return row_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void choose();

    ViewerMenuRow row_;
    const FontCatalog& fonts_;
};

}  // namespace peakwell::ui
