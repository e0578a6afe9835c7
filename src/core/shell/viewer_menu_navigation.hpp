#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/meters/channel_group.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/published.hpp"

namespace peakwell {

// Which page the right-hand column of the meter window's context popover
// shows, and the hover that is about to change it. The popover behaves like
// a cascading menu: a click on a row opens its page at once, resting the
// pointer on a row for a short moment opens it too. One navigation per
// popover; nothing of it outlives the popover.
//
// Create it with create() (the delayed hover refers back weakly, so a hover
// that falls due after the popover is gone does nothing). Main thread only.
class ViewerMenuNavigation : public std::enable_shared_from_this<ViewerMenuNavigation> {
public:
    // A page of the right-hand column: the channel choices of one group, the
    // group visibility list, or the opacity control.
    class Detail {
    public:
        enum class Kind { select, visibility, opacity };

        static Detail select(ChannelGroup group) { return Detail(Kind::select, group); }
        static Detail visibility() { return Detail(Kind::visibility, std::nullopt); }
        static Detail opacity() { return Detail(Kind::opacity, std::nullopt); }

        Kind kind() const { return kind_; }
        // The group of a `select` page; none for the other pages.
        std::optional<ChannelGroup> group() const { return group_; }

        // Same kind and, for `select`, the same group.
        bool operator==(const Detail&) const = default;

    private:
        Detail(Kind kind, std::optional<ChannelGroup> group) : kind_(kind), group_(group) {}
        Kind kind_;
        std::optional<ChannelGroup> group_;
    };

    // How long the pointer rests on a row before its page opens.
    static constexpr double hoverDelay = 0.15;

    static std::shared_ptr<ViewerMenuNavigation> create(MainLoop& loop, Detail initial);
    ViewerMenuNavigation(const ViewerMenuNavigation&) = delete;
    ViewerMenuNavigation& operator=(const ViewerMenuNavigation&) = delete;

    const ObjectWillChange& objectWillChange() const { return objectWillChange_; }
    // The page shown; publishes only real changes.
    const Published<Detail>& detail() const { return detail_; }
    // The page a pending hover will open.
    const std::optional<Detail>& hoverTarget() const { return hoverTarget_; }
    bool hasPendingHover() const { return pendingHover_.active(); }

    // Opens `page` now, dropping any pending hover.
    void show(Detail page);
    // Drops the pending hover, if any.
    void cancelHover();
    // The pointer entered or left the row of `page`. Entering schedules the
    // page to open after hoverDelay (replacing any other pending hover), unless
    // it is already shown; leaving cancels only that row's own pending hover.
    void hover(Detail page, bool entered);
    // The visible groups changed: a channel page of a group that is no longer
    // visible gives way to the visibility page, and a pending hover towards
    // such a page is dropped (its row is gone, so no "left" will come).
    void visibleGroupsDidChange(const std::vector<ChannelGroup>& visibleGroups);

private:
    ViewerMenuNavigation(MainLoop& loop, Detail initial);

    MainLoop& loop_;
    ObjectWillChange objectWillChange_;
    Published<Detail> detail_;
    std::optional<Detail> hoverTarget_;
    Cancellable pendingHover_;
};

}  // namespace peakwell
