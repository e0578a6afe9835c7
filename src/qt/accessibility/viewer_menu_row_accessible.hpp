#pragma once

#include <QAccessibleWidget>

namespace peakwell::ui {

class ViewerMenuRowButton;

// A row of the meter window's context popover for assistive technology: a
// button named by its title whose description is "Checked" or "Unchecked"
// on rows that can be checked (with the checkable and checked states to
// match), and which is selected while it is the row of the page shown. The
// check mark and the chevron are painted parts of the row and are not
// exposed. Pressing it does what a click does.
class ViewerMenuRowAccessible final : public QAccessibleWidget {
public:
    explicit ViewerMenuRowAccessible(ViewerMenuRowButton* row);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    ViewerMenuRowButton* row() const;
};

}  // namespace peakwell::ui
