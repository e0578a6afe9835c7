#pragma once

class QWidget;

namespace peakwell::ui {

// Marks a widget that only decorates (a divider, a step's number beside its
// text) so assistive technology does not find it: its parent leaves it out
// of its accessible children. Mark it before it is shown.
void hideFromAccessibility(QWidget& widget);
bool isHiddenFromAccessibility(const QWidget& widget);

}  // namespace peakwell::ui
