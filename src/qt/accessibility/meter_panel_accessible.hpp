#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/display/accessible_value_announcer.hpp"
#include "core/display/panel_accessible_element.hpp"
#include "qt/platform/qt_main_loop.hpp"

namespace peakwell::ui {

class MeterPanelWidget;

// What assistive technology finds in the painted meter panel: one element
// per strip (its label as the name, its readings as the description), per
// scale column, heading and the device name, in reading order, followed by
// the panel's real child widgets (the "View Channels" button) while they
// show. Values that change are announced through the core's announcer, so
// a screen reader hears about them at most a few times a second.
//
// Made by Qt on the first question about the panel and kept until the panel
// goes; it owns the elements' interfaces, which Qt identifies by number.
//
// Without assistive technology listening, the elements are not followed
// frame by frame (that would cost the meters' every repaint); they catch up
// when it starts listening.
class MeterPanelAccessible final : public QAccessibleWidget, private QAccessible::ActivationObserver {
public:
    explicit MeterPanelAccessible(MeterPanelWidget* panel);
    ~MeterPanelAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The element with this key as the panel shows it now.
    const PanelAccessibleElement* element(const std::string& key) const;
    // An element's frame on the screen.
    QRect screenRect(const PanelAccessibleElement& element) const;
    bool panelShowing() const;

private:
    MeterPanelWidget* panel() const;
    // The panel's picture changed: new values, or elements that came and went.
    void refresh();
    // Takes `next` as the elements, keeping the interfaces of those still there.
    void rebuild(std::vector<PanelAccessibleElement> next);
    void announce(const std::vector<std::string>& keys);
    void accessibilityActiveChanged(bool active) override;
    std::vector<QWidget*> shownChildWidgets() const;
    std::optional<std::size_t> indexOfKey(const std::string& key) const;

    std::vector<PanelAccessibleElement> elements_;
    // The picture changed while nobody listened.
    bool stale_ = false;
    // The elements' interfaces as Qt knows them, in the order of `elements_`.
    std::vector<QAccessible::Id> ids_;
    // Receives the panel's signals; goes with this interface.
    std::unique_ptr<QObject> context_;
    QtMainLoop loop_;
    std::unique_ptr<AccessibleValueAnnouncer> announcer_;
};

}  // namespace peakwell::ui
