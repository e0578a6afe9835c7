#pragma once

#include <QAccessibleInterface>
#include <string>

namespace peakwell::ui {

class MeterPanelAccessible;

// One painted element of the meter panel (a strip, a scale column, a heading
// or the device name) for assistive technology. It holds only the element's
// key and asks the panel for what the element shows now, so it stays valid
// while values change and reports itself invalid once its element is gone.
class PanelElementAccessible final : public QAccessibleInterface {
public:
    PanelElementAccessible(MeterPanelAccessible* panel, std::string key);

    const std::string& key() const { return key_; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    MeterPanelAccessible* panel_;
    std::string key_;
};

}  // namespace peakwell::ui
