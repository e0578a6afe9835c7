/*
 * Answers Qt's questions about the panel from two parallel lists: `elements_`, a snapshot of the
 * painted picture, and `ids_`, the interface number of the element at the same position. The
 * panel's signals lead to refresh(), which takes a new snapshot and either swaps it in and tells
 * the announcer, or has rebuild() match old and new elements by key and reports a reorder. The
 * announcer calls back with keys, which announce() turns into Qt events. Child widgets are not
 * stored: they are looked up at each question and numbered after the elements.
 */
#include "qt/accessibility/meter_panel_accessible.hpp"

#include <QAccessibleEvent>
#include <QCoreApplication>
#include <algorithm>
#include <map>

#include "qt/accessibility/panel_element_accessible.hpp"
#include "qt/panel/meter_panel_widget.hpp"
#include "qt/platform/qt_values.hpp"

namespace peakwell::ui {

MeterPanelAccessible::MeterPanelAccessible(MeterPanelWidget* panel)
    : QAccessibleWidget(panel, QAccessible::Pane), context_(std::make_unique<QObject>()) {
    rebuild(PanelAccessibleElement::of(panel->picture()));
    announcer_ = std::make_unique<AccessibleValueAnnouncer>(
        loop_, [this] { return elements_; }, [this](const std::vector<std::string>& keys) { announce(keys); });
    // Connected only now because refresh() uses `announcer_` without a check. The context object
    // stands in as receiver since this class is no QObject, and destroying it ends both
    // connections.
    QObject::connect(panel, &MeterPanelWidget::laidOut, context_.get(), [this] { refresh(); });
    QObject::connect(panel, &MeterPanelWidget::stripsRefreshed, context_.get(), [this] { refresh(); });
    QAccessible::installActivationObserver(this);
}

MeterPanelAccessible::~MeterPanelAccessible() {
    QAccessible::removeActivationObserver(this);
    // Stop listening before the elements go.
    context_.reset();
    // The announcer's callbacks capture `this` and read both lists, so it ends before the
    // interfaces are deleted.
    announcer_.reset();
    // Normally the panel goes before the application and takes its elements
    // with it; after the application Qt's cache ends them itself.
    if (!QCoreApplication::instance()) return;
    for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
}

MeterPanelWidget* MeterPanelAccessible::panel() const { return qobject_cast<MeterPanelWidget*>(object()); }

void MeterPanelAccessible::accessibilityActiveChanged(bool active) {
    if (active && stale_) refresh();
}

// Without a listener this only sets `stale_`, and accessibilityActiveChanged() calls it again
// later. Once the widget is gone the new list is empty, so elements still held are dropped through
// rebuild().
void MeterPanelAccessible::refresh() {
    if (!QAccessible::isActive()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    MeterPanelWidget* widget = panel();
    std::vector<PanelAccessibleElement> next =
        widget ? PanelAccessibleElement::of(widget->picture()) : std::vector<PanelAccessibleElement>{};
    // Length and order count as well as the keys: {a, b} against {b, a} is a change, because
    // `ids_` is matched by position and would otherwise point at the wrong elements.
    const bool sameElements =
        std::equal(next.begin(), next.end(), elements_.begin(), elements_.end(),
                   [](const PanelAccessibleElement& a, const PanelAccessibleElement& b) { return a.key == b.key; });
    if (sameElements) {
        // Values, and perhaps places after a resize: the same elements.
        elements_ = std::move(next);
        announcer_->valuesChanged();
        return;
    }
    // Elements came or went (a new layout, or the readings' first picture
    // after the model changed): the tree changed, and what the elements
    // show now is part of the new tree, not news.
    rebuild(std::move(next));
    announcer_->restart();
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

// For example, with old keys a, b, c holding ids 1, 2, 3 and new keys b, d, b keeps id 2, d gets a
// newly registered interface, and ids 1 and 3 stay in `kept` and are deleted at the end.
void MeterPanelAccessible::rebuild(std::vector<PanelAccessibleElement> next) {
    // An element that is still there keeps its interface, so a screen
    // reader's place in the panel survives a resize.
    std::map<std::string, QAccessible::Id> kept;
    for (std::size_t i = 0; i < elements_.size() && i < ids_.size(); ++i) kept.emplace(elements_[i].key, ids_[i]);
    std::vector<QAccessible::Id> ids;
    ids.reserve(next.size());
    for (const auto& element : next) {
        const auto found = kept.find(element.key);
        if (found != kept.end()) {
            ids.push_back(found->second);
            kept.erase(found);
        } else {
            ids.push_back(QAccessible::registerAccessibleInterface(new PanelElementAccessible(this, element.key)));
        }
    }
    // Both lists are replaced together and before the deletions, so a lookup by position never
    // meets a deleted id.
    elements_ = std::move(next);
    ids_ = std::move(ids);
    for (const auto& [key, id] : kept) QAccessible::deleteAccessibleInterface(id);
}

// The readings are given out as the description, hence DescriptionChanged. A key that no longer
// has an element is skipped.
void MeterPanelAccessible::announce(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        const auto index = indexOfKey(key);
        if (!index) continue;
        QAccessibleEvent event(QAccessible::accessibleInterface(ids_[*index]), QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

std::optional<std::size_t> MeterPanelAccessible::indexOfKey(const std::string& key) const {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i].key == key) return i;
    }
    return std::nullopt;
}

// The pointer leads into `elements_` and holds only until the next refresh() replaces that list,
// so callers use it at once and keep the key instead.
const PanelAccessibleElement* MeterPanelAccessible::element(const std::string& key) const {
    const auto index = indexOfKey(key);
    return index ? &elements_[*index] : nullptr;
}

// Frames are in the panel's own coordinates: with the panel's corner at (100, 50) on the screen,
// an element at (10, 20) is reported at (110, 70), its size unchanged.
QRect MeterPanelAccessible::screenRect(const PanelAccessibleElement& element) const {
    MeterPanelWidget* widget = panel();
    if (!widget) return {};
    const QRect local = enclosingRect(element.frame);
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

bool MeterPanelAccessible::panelShowing() const {
    MeterPanelWidget* widget = panel();
    return widget && widget->isVisible();
}

std::vector<QWidget*> MeterPanelAccessible::shownChildWidgets() const {
    std::vector<QWidget*> shown;
    MeterPanelWidget* widget = panel();
    if (!widget) return shown;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible()) shown.push_back(child);
    }
    return shown;
}

int MeterPanelAccessible::childCount() const { return static_cast<int>(ids_.size() + shownChildWidgets().size()); }

// With five elements and one visible button, 0 to 4 are elements, 5 is the button and 6 gives
// null. indexOfChild() must use the same numbering.
QAccessibleInterface* MeterPanelAccessible::child(int index) const {
    if (index < 0) return nullptr;
    const auto position = static_cast<std::size_t>(index);
    if (position < ids_.size()) return QAccessible::accessibleInterface(ids_[position]);
    const auto widgets = shownChildWidgets();
    const std::size_t widgetIndex = position - ids_.size();
    if (widgetIndex >= widgets.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(widgets[widgetIndex]);
}

int MeterPanelAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        // Elements are recognised by their registered interface, child widgets below by the object
        // behind theirs.
        if (QAccessible::accessibleInterface(ids_[i]) == child) return static_cast<int>(i);
    }
    const auto widgets = shownChildWidgets();
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (child->object() == widgets[i]) return static_cast<int>(ids_.size() + i);
    }
    return -1;
}

QAccessibleInterface* MeterPanelAccessible::childAt(int x, int y) const {
    const QPoint point(x, y);
    // Child widgets are drawn over the panel's own painting, so they are tried before the elements
    // beneath them.
    for (QWidget* widget : shownChildWidgets()) {
        if (QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(point)) {
            return QAccessible::queryAccessibleInterface(widget);
        }
    }
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (screenRect(elements_[i]).contains(point)) return QAccessible::accessibleInterface(ids_[i]);
    }
    return nullptr;
}

}  // namespace peakwell::ui
