/*
 * Describes one painted element of the panel to Qt while holding no more than the panel and the
 * element's key. Each question about its text, place or role looks the key up again in the panel's
 * current list, so the same interface shows new readings and positions without being told of them.
 * When the key is no longer found, the answers are empty.
 */
#include "qt/accessibility/panel_element_accessible.hpp"

#include <utility>

#include "qt/accessibility/meter_panel_accessible.hpp"

namespace peakwell::ui {

PanelElementAccessible::PanelElementAccessible(MeterPanelAccessible* panel, std::string key)
    : panel_(panel), key_(std::move(key)) {}

// Three things must hold: there is a panel, its widget still exists, and the key is in its current
// list.
bool PanelElementAccessible::isValid() const { return panel_ && panel_->isValid() && panel_->element(key_); }

QWindow* PanelElementAccessible::window() const { return panel_ ? panel_->window() : nullptr; }

QAccessibleInterface* PanelElementAccessible::parent() const { return panel_; }

// Kinds of text other than name and description come back empty, as does everything once the
// element is gone.
QString PanelElementAccessible::text(QAccessible::Text type) const {
    const PanelAccessibleElement* element = panel_ ? panel_->element(key_) : nullptr;
    if (!element) return {};
    switch (type) {
        case QAccessible::Name: return QString::fromStdString(element->name);
        // The strip's readings; Qt has no text value for a non-numeric element.
        case QAccessible::Description: return QString::fromStdString(element->value);
        default: return {};
    }
}

QRect PanelElementAccessible::rect() const {
    const PanelAccessibleElement* element = panel_ ? panel_->element(key_) : nullptr;
    return element ? panel_->screenRect(*element) : QRect();
}

QAccessible::Role PanelElementAccessible::role() const {
    const PanelAccessibleElement* element = panel_ ? panel_->element(key_) : nullptr;
    if (!element) return QAccessible::NoRole;
    switch (element->role) {
        case PanelAccessibleElement::Role::staticText: return QAccessible::StaticText;
        case PanelAccessibleElement::Role::heading: return QAccessible::Heading;
        case PanelAccessibleElement::Role::scale: return QAccessible::Graphic;
        // A level meter; the nearest role Qt carries to the desktop's
        // accessibility bus.
        case PanelAccessibleElement::Role::strip: return QAccessible::ProgressBar;
    }
    // Reached only by a value outside the cases above.
    return QAccessible::NoRole;
}

// Visibility is the whole panel's, asked at each call; the key is not looked up here, so isValid()
// is what tells whether the element still exists.
QAccessible::State PanelElementAccessible::state() const {
    QAccessible::State state;
    state.readOnly = true;
    if (!panel_ || !panel_->panelShowing()) state.invisible = true;
    return state;
}

}  // namespace peakwell::ui
