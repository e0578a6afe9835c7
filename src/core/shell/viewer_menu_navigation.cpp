/*
 * Keeps the page shown and at most one delayed change to another page. A hover records its target
 * and starts a timer, and the timer ends in show(), the same path a click takes. show() clears
 * both before it publishes the page, so a click overrides a waiting hover.
 */
#include "core/shell/viewer_menu_navigation.hpp"

#include <algorithm>

namespace peakwell {

namespace {

bool showsHiddenGroup(const ViewerMenuNavigation::Detail& page, const std::vector<ChannelGroup>& visibleGroups) {
    const auto group = page.group();
    return group && std::find(visibleGroups.begin(), visibleGroups.end(), *group) == visibleGroups.end();
}

}  // namespace

std::shared_ptr<ViewerMenuNavigation> ViewerMenuNavigation::create(MainLoop& loop, Detail initial) {
    return std::shared_ptr<ViewerMenuNavigation>(new ViewerMenuNavigation(loop, initial));
}

ViewerMenuNavigation::ViewerMenuNavigation(MainLoop& loop, Detail initial)
    : loop_(loop), detail_(objectWillChange_, initial) {}

void ViewerMenuNavigation::show(Detail page) {
    cancelHover();
    detail_.setIfChanged(page);
}

void ViewerMenuNavigation::cancelHover() {
    pendingHover_.cancel();
    hoverTarget_.reset();
}

void ViewerMenuNavigation::hover(Detail page, bool entered) {
    if (!entered) {
        // If leaving row A is reported after entering row B, the target is already B and its hover
        // stays pending.
        if (hoverTarget_ == page) cancelHover();
        return;
    }
    cancelHover();
    // Comes after the cancel, so moving back to the shown page's row also drops a hover towards
    // another page.
    if (detail_.get() == page) return;
    hoverTarget_ = page;
    pendingHover_ = loop_.runAfter(hoverDelay, [weak = weak_from_this(), page] {
        auto self = weak.lock();
        if (!self || self->hoverTarget_ != page) return;
        self->show(page);
    });
}

void ViewerMenuNavigation::visibleGroupsDidChange(const std::vector<ChannelGroup>& visibleGroups) {
    if (hoverTarget_ && showsHiddenGroup(*hoverTarget_, visibleGroups)) cancelHover();
    if (showsHiddenGroup(detail_.get(), visibleGroups)) show(Detail::visibility());
}

}  // namespace peakwell
