/*
 * Answers assistive technology's questions about a popover row by reading the live button on each
 * call, so no copy of the row can go out of date. The name, the description and the states come
 * from the row's data, and the press action runs the button's own click. Whatever the row does not
 * decide is left to QAccessibleWidget.
 */
#include "qt/accessibility/viewer_menu_row_accessible.hpp"

#include "qt/popover/viewer_menu_row_button.hpp"

namespace peakwell::ui {

ViewerMenuRowAccessible::ViewerMenuRowAccessible(ViewerMenuRowButton* row)
    : QAccessibleWidget(row, QAccessible::PushButton) {}

// Null once the widget is gone, so callers check the result before using it.
ViewerMenuRowButton* ViewerMenuRowAccessible::row() const { return qobject_cast<ViewerMenuRowButton*>(object()); }

QString ViewerMenuRowAccessible::text(QAccessible::Text type) const {
    const ViewerMenuRowButton* button = row();
    if (!button) return {};
    switch (type) {
        case QAccessible::Name: return QString::fromStdString(button->row().title);
        case QAccessible::Description: return QString::fromStdString(button->row().accessibilityValue());
        default: return QAccessibleWidget::text(type);
    }
}

QAccessible::State ViewerMenuRowAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const ViewerMenuRowButton* button = row();
    if (!button) return state;
    const ViewerMenuRow& line = button->row();
    // Asks whether the row can be checked at all: one that holds false is checkable but unchecked.
    if (line.checked) {
        state.checkable = true;
        state.checked = *line.checked;
    }
    if (line.detail) {
        state.selectable = true;
        state.selected = line.highlighted;
    }
    state.pressed = button->isDown();
    return state;
}

QStringList ViewerMenuRowAccessible::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ViewerMenuRowAccessible::doAction(const QString& actionName) {
    ViewerMenuRowButton* button = row();
    if (button && actionName == pressAction()) {
        button->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

}  // namespace peakwell::ui
