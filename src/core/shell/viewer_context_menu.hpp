#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/meters/channel_group.hpp"
#include "core/meters/meter_model.hpp"
#include "core/osc/osc_receive_monitor.hpp"
#include "core/platform/geometry.hpp"
#include "core/platform/main_loop.hpp"
#include "core/shell/viewer_menu_content.hpp"

namespace peakwell {

// The meter window's context popover, which stands in for a menu bar of
// its own: a right click (or control-click) on the meter panel opens it at
// the pointer, on the channel page of the group under the pointer. One
// popover at a time; opening a new one closes the one before.
//
// The toolkit creates the popover itself and hands in the way to close it
// (`dismiss`); this object decides its content and first page. The content
// of the popover shown last is kept after it closes. Main thread only; the
// model must outlive it.
class ViewerContextMenu {
public:
    using Callbacks = ViewerMenuContent::Callbacks;

    ViewerContextMenu(MainLoop& loop, MeterModel& model, std::shared_ptr<OSCReceiveMonitor> oscMonitor,
                      Callbacks callbacks);
    ViewerContextMenu(const ViewerContextMenu&) = delete;
    ViewerContextMenu& operator=(const ViewerContextMenu&) = delete;

    // Opens a popover for a click at `location` in the coordinates of the
    // view it happened in (the window's content), whose bounds are `bounds`
    // and whose y axis points down when `flipped`. Closes the previous
    // popover first. The toolkit shows the returned content next to
    // anchor(location), towards its right side.
    std::shared_ptr<ViewerMenuContent> show(Point location, Rect bounds, bool flipped, std::function<void()> dismiss);

    // The content of the popover shown last, even after it closed.
    const std::shared_ptr<ViewerMenuContent>& popover() const { return popover_; }

    // The click in panel coordinates (from the top-left corner, y down), the
    // convention of the frames the panel reports.
    static Point panelPoint(Point location, Rect bounds, bool flipped);
    // The first page's group: the group under the pointer, else the first
    // visible group; none (the visibility page) when no group is visible.
    static std::optional<ChannelGroup> firstGroup(const MeterModel& model, Point panelPoint);
    // The 1 × 1 rectangle the popover points at.
    static Rect anchor(Point location) { return {location.x, location.y, 1, 1}; }

private:
    MainLoop& loop_;
    MeterModel& model_;
    std::shared_ptr<OSCReceiveMonitor> oscMonitor_;
    Callbacks callbacks_;
    std::shared_ptr<ViewerMenuContent> popover_;
};

}  // namespace peakwell
