/*
 * Turns a click into popover content in one pass: the location becomes panel coordinates, the
 * model tells which group lies there, and that group picks the first page.
 */
#include "core/shell/viewer_context_menu.hpp"

#include <utility>

namespace peakwell {

ViewerContextMenu::ViewerContextMenu(MainLoop& loop, MeterModel& model, std::shared_ptr<OSCReceiveMonitor> oscMonitor,
                                     Callbacks callbacks)
    : loop_(loop), model_(model), oscMonitor_(std::move(oscMonitor)), callbacks_(std::move(callbacks)) {}

std::shared_ptr<ViewerMenuContent> ViewerContextMenu::show(Point location, Rect bounds, bool flipped,
                                                           std::function<void()> dismiss) {
    // popover_ is not reset when a popover closes, so this may dismiss one that is already gone.
    if (popover_) popover_->dismiss();
    const auto group = firstGroup(model_, panelPoint(location, bounds, flipped));
    popover_ = ViewerMenuContent::create(loop_, model_, oscMonitor_, callbacks_, group, std::move(dismiss));
    return popover_;
}

Point ViewerContextMenu::panelPoint(Point location, Rect bounds, bool flipped) {
    const double x = location.x - bounds.minX();
    // With y pointing up, bounds from 0 to 300 and a click at 280 give 20 from the top.
    const double y = flipped ? location.y - bounds.minY() : bounds.maxY() - location.y;
    return {x, y};
}

std::optional<ChannelGroup> ViewerContextMenu::firstGroup(const MeterModel& model, Point panelPoint) {
    if (const auto under = model.group(panelPoint)) return under;
    const auto& visible = model.visibleGroups().get();
    if (visible.empty()) return std::nullopt;
    return visible.front();
}

}  // namespace peakwell
