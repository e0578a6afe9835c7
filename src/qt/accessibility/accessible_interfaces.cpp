#include "qt/accessibility/accessible_interfaces.hpp"

#include <QAccessible>

#include "qt/accessibility/container_accessible.hpp"
#include "qt/accessibility/meter_panel_accessible.hpp"
#include "qt/accessibility/viewer_menu_row_accessible.hpp"
#include "qt/panel/meter_panel_widget.hpp"
#include "qt/popover/viewer_menu_row_button.hpp"

namespace peakwell::ui {
namespace {

// Qt asks every factory with the most derived class name first, then with
// the names of the base classes. Installed after Qt's own, this one is
// asked first, so it also answers for plain containers ("QWidget"), which
// it describes as Qt does, less their decorations.
QAccessibleInterface* programInterface(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String(MeterPanelWidget::staticMetaObject.className())) {
        if (auto* panel = qobject_cast<MeterPanelWidget*>(object)) return new MeterPanelAccessible(panel);
    }
    if (className == QLatin1String(ViewerMenuRowButton::staticMetaObject.className())) {
        if (auto* row = qobject_cast<ViewerMenuRowButton*>(object)) return new ViewerMenuRowAccessible(row);
    }
    if (className == QLatin1String("QWidget")) return new ContainerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void installAccessibleInterfaces() { QAccessible::installFactory(programInterface); }

}  // namespace peakwell::ui
