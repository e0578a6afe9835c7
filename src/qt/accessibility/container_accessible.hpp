#pragma once

#include <QAccessibleWidget>
#include <QList>

namespace peakwell::ui {

// A plain container widget as Qt describes it (a window when it is one),
// less the children marked as hidden from accessibility
// (hideFromAccessibility), plus the pop-ups it has open.
class ContainerAccessible final : public QAccessibleWidget {
public:
    explicit ContainerAccessible(QWidget* widget);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QList<QWidget*> exposedChildren() const;
};

}  // namespace peakwell::ui
