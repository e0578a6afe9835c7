/*
 * Keeps the mark as a dynamic property on the widget itself; an unmarked widget yields an invalid
 * QVariant, which reads as false.
 */
#include "qt/platform/accessibility_hidden.hpp"

#include <QVariant>
#include <QWidget>

namespace peakwell::ui {
namespace {

constexpr const char* hiddenProperty = "peakwellAccessibilityHidden";

}  // namespace

void hideFromAccessibility(QWidget& widget) { widget.setProperty(hiddenProperty, true); }

bool isHiddenFromAccessibility(const QWidget& widget) { return widget.property(hiddenProperty).toBool(); }

}  // namespace peakwell::ui
