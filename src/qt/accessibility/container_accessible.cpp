#include "qt/accessibility/container_accessible.hpp"

#include <QMenu>

#include "qt/platform/accessibility_hidden.hpp"

namespace peakwell::ui {

ContainerAccessible::ContainerAccessible(QWidget* widget)
    : QAccessibleWidget(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client) {}

QList<QWidget*> ContainerAccessible::exposedChildren() const {
    QList<QWidget*> children;
    const QWidget* container = widget();
    if (!container) return children;
    // The children Qt itself lists for a widget (no windows, no menus), less
    // the hidden ones. A pop-up of the widget's own (the meter window's
    // context popover) is listed while it shows: Qt leaves pop-ups out of
    // the application's windows, and they belong with the window they
    // opened from (which Qt already names as their parent).
    for (QObject* object : container->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || qobject_cast<QMenu*>(child) || isHiddenFromAccessibility(*child)) continue;
        if (child->isWindow() && !(child->windowType() == Qt::Popup && child->isVisible())) continue;
        children.append(child);
    }
    return children;
}

int ContainerAccessible::childCount() const { return static_cast<int>(exposedChildren().size()); }

QAccessibleInterface* ContainerAccessible::child(int index) const {
    const QList<QWidget*> children = exposedChildren();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int ContainerAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object()) return -1;
    return static_cast<int>(exposedChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

}  // namespace peakwell::ui
