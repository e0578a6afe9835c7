/*
 * Turns the meter model, the callbacks and the current page into rows that carry the closure to
 * run when chosen. Rows are snapshots built afresh on each call, so their check marks and
 * highlights hold until changes() signals and the columns are asked for again. The closures refer
 * weakly to the content or its navigation and do nothing once it is gone. Rows that open a page go
 * through the navigation, while rows that close the popover go through dismiss(), which also drops
 * a pending hover.
 */
#include "core/shell/viewer_menu_content.hpp"

#include <utility>

#include "core/shell/viewer_menu_layout.hpp"

namespace peakwell {

using Detail = ViewerMenuNavigation::Detail;

std::shared_ptr<ViewerMenuContent> ViewerMenuContent::create(MainLoop& loop, MeterModel& model,
                                                             std::shared_ptr<OSCReceiveMonitor> oscMonitor,
                                                             Callbacks callbacks,
                                                             std::optional<ChannelGroup> firstGroup,
                                                             std::function<void()> dismiss) {
    auto navigation =
        ViewerMenuNavigation::create(loop, firstGroup ? Detail::select(*firstGroup) : Detail::visibility());
    std::shared_ptr<ViewerMenuContent> content(new ViewerMenuContent(model, std::move(oscMonitor), std::move(callbacks),
                                                                     std::move(navigation), std::move(dismiss)));
    // The content owns this subscription, and the closure holds only the navigation, weakly, so
    // the two form no ownership cycle.
    content->observers_.insert(model.visibleGroups().stream().dropFirst().sink(
        [weak = std::weak_ptr<ViewerMenuNavigation>(content->navigation_)](const std::vector<ChannelGroup>& groups) {
            if (auto navigation = weak.lock()) navigation->visibleGroupsDidChange(groups);
        }));
    return content;
}

ViewerMenuContent::ViewerMenuContent(MeterModel& model, std::shared_ptr<OSCReceiveMonitor> oscMonitor,
                                     Callbacks callbacks, std::shared_ptr<ViewerMenuNavigation> navigation,
                                     std::function<void()> dismiss)
    : model_(model),
      oscMonitor_(std::move(oscMonitor)),
      callbacks_(std::move(callbacks)),
      navigation_(std::move(navigation)),
      dismiss_(std::move(dismiss)) {}

// Row actions run later, from the toolkit, and may change the content.
std::weak_ptr<ViewerMenuContent> ViewerMenuContent::weakSelf() const {
    // In a const method shared_from_this() gives a pointer to const, and the cast lets row actions
    // change the content. It throws unless a shared_ptr already owns the object, so rows cannot be
    // built from the constructor.
    return std::const_pointer_cast<ViewerMenuContent>(shared_from_this());
}

std::string ViewerMenuContent::statusText() const {
    return callbacks_.connectionStatus ? callbacks_.connectionStatus() : std::string();
}

std::string ViewerMenuContent::statusDetail() const {
    return oscMonitor_ ? oscMonitor_->status().get().detail() : std::string();
}

std::string ViewerMenuContent::channelChoiceTitle(int count) {
    return count == 1 ? std::string("1") : "1\u2013" + std::to_string(count);
}

ViewerMenuRow ViewerMenuContent::detailRow(std::string title, Detail detail) const {
    std::weak_ptr<ViewerMenuNavigation> weak = navigation_;
    ViewerMenuRow row;
    row.title = std::move(title);
    row.trailing = ViewerMenuRow::chevronSymbol;
    // Needs only the navigation, because changing the page leaves the popover open.
    row.choose = [weak, detail] {
        if (auto navigation = weak.lock()) navigation->show(detail);
    };
    row.detail = detail;
    // Marks the page shown now; a page that a hover is still waiting to open is not highlighted
    // yet.
    row.highlighted = navigation_->detail().get() == detail;
    row.hover = [weak, detail](bool entered) {
        if (auto navigation = weak.lock()) navigation->hover(detail, entered);
    };
    return row;
}

// Closes the popover, then runs the command (read before closing: the
// toolkit may let go of the content while it closes).
ViewerMenuRow ViewerMenuContent::commandRow(std::string title, std::function<void()> Callbacks::*command) const {
    ViewerMenuRow row;
    row.title = std::move(title);
    row.choose = [weak = weakSelf(), command] {
        // Holding self keeps the content alive until the command returns, even if closing drops
        // the toolkit's reference.
        auto self = weak.lock();
        if (!self) return;
        // The member pointer is resolved at the click. An unset callback still closes the popover
        // and then does nothing.
        auto act = self->callbacks_.*command;
        self->dismiss();
        if (act) act();
    };
    return row;
}

std::vector<std::vector<ViewerMenuRow>> ViewerMenuContent::mainColumn() const {
    std::vector<std::vector<ViewerMenuRow>> sections;

    std::vector<ViewerMenuRow> groups;
    for (const ChannelGroup group : model_.visibleGroups().get()) {
        groups.push_back(
            detailRow(std::string(channel_group::rawValue(group)) + channelsTitleSuffix, Detail::select(group)));
    }
    // An empty section would put a divider above the first row.
    if (!groups.empty()) sections.push_back(std::move(groups));

    ViewerMenuRow pin;
    pin.title = pinTitle;
    pin.checked = model_.pinned().get();
    pin.choose = [weak = weakSelf()] {
        auto self = weak.lock();
        if (!self) return;
        // Flips the state found at the click, not the one the check mark showed when the row was
        // built.
        self->model_.setPinned(!self->model_.pinned().get());
        self->dismiss();
    };
    std::vector<ViewerMenuRow> view;
    view.push_back(detailRow(visibilityTitle, Detail::visibility()));
    view.push_back(std::move(pin));
    view.push_back(detailRow(opacityTitle, Detail::opacity()));
    sections.push_back(std::move(view));

    // Asked once per build, so the sharing and quit rows appear or stay away together.
    const bool trayOnlyRows = offersTrayOnlyRows();
    std::vector<ViewerMenuRow> connection;
    if (trayOnlyRows) {
        // As "Always on Top": acts, then closes.
        ViewerMenuRow share;
        share.title = shareMetersTitle;
        // Without the isSharingMeters callback the row is simply unchecked.
        share.checked = callbacks_.isSharingMeters && callbacks_.isSharingMeters();
        share.choose = [weak = weakSelf()] {
            auto self = weak.lock();
            if (!self) return;
            if (self->callbacks_.toggleMeterSharing) self->callbacks_.toggleMeterSharing();
            self->dismiss();
        };
        connection.push_back(std::move(share));
    }
    connection.push_back(commandRow(connectionSettingsTitle, &Callbacks::showConnectionSettings));
    connection.push_back(commandRow(connectionHelpTitle, &Callbacks::showConnectionHelp));
    sections.push_back(std::move(connection));

    std::vector<ViewerMenuRow> window;
    window.push_back(commandRow(closeViewerTitle, &Callbacks::closeViewer));
    if (trayOnlyRows) window.push_back(commandRow(quitTitle, &Callbacks::terminateApplication));
    sections.push_back(std::move(window));
    return sections;
}

bool ViewerMenuContent::offersTrayOnlyRows() const {
    // An unset callback counts as no tray, so quitting stays in reach when nothing can answer the
    // question.
    return !(callbacks_.isStatusItemShown && callbacks_.isStatusItemShown());
}

Size ViewerMenuContent::contentSize() const {
    // Must equal the number of rows mainColumn() adds under the same condition, or the popover's
    // height no longer fits its rows.
    constexpr int trayOnlyRows = 2;  // sharing and quitting
    Size size = ViewerMenuLayout::contentSize;
    if (offersTrayOnlyRows()) {
        // Two rows add 2 × (23 + 1) = 48 points, so the height grows from 326 to 374.
        size.height += trayOnlyRows * (ViewerMenuLayout::rowHeight + ViewerMenuLayout::mainColumnSpacing);
    }
    return size;
}

std::vector<ViewerMenuRow> ViewerMenuContent::channelItems(ChannelGroup group) const {
    std::vector<ViewerMenuRow> rows;
    const int current = model_.count(group);
    for (int count = 1; count <= MeterModel::displayLimit; ++count) {
        ViewerMenuRow row;
        row.title = channelChoiceTitle(count);
        // At most one row is checked; a current count outside 1 to displayLimit checks none.
        row.checked = count == current;
        row.choose = [weak = weakSelf(), group, count] {
            auto self = weak.lock();
            if (!self) return;
            self->model_.select(count, group);
            self->dismiss();
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ViewerMenuRow> ViewerMenuContent::visibilityItems() const {
    std::vector<ViewerMenuRow> rows;
    // Goes through all groups rather than the visible ones, since a hidden group needs a row to be
    // shown again.
    for (const ChannelGroup group : channel_group::allCases) {
        ViewerMenuRow row;
        row.title = std::string(channel_group::rawValue(group));
        row.checked = model_.isVisible(group);
        row.choose = [weak = weakSelf(), group] {
            auto self = weak.lock();
            if (!self) return;
            // Reads the visibility again at the click, so a change made since the row was built is
            // not undone by a stale value.
            self->model_.setVisible(!self->model_.isVisible(group), group);
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

ViewerMenuPage ViewerMenuContent::pageFor(Detail detail) const {
    ViewerMenuPage page;
    page.detail = detail;
    switch (page.detail.kind()) {
        case Detail::Kind::visibility:
            page.title = visibilityTitle;
            page.rows = visibilityItems();
            break;
        // Title and rows stay empty, as this page holds a control instead of choices.
        case Detail::Kind::opacity: break;
        case Detail::Kind::select: {
            // Detail::select() is the only way to make this kind and it sets a group, so the
            // dereference is valid.
            const ChannelGroup group = *page.detail.group();
            page.title = std::string(channel_group::rawValue(group));
            page.rows = channelItems(group);
            // This is the count itself, not a row index: a count of 3 belongs to rows[2].
            page.centredChoice = model_.count(group);
            break;
        }
    }
    return page;
}

Stream<Unit> ViewerMenuContent::changes() const {
    // Each source drops its first value, so subscribing alone does not count as a change.
    std::vector<Stream<Unit>> sources{
        model_.selected().stream().dropFirst().signal(),
        model_.visibleGroups().stream().dropFirst().signal(),
        model_.pinned().stream().dropFirst().signal(),
        navigation_->detail().stream().dropFirst().signal(),
    };
    // Without a monitor statusDetail() is empty, so there is no status to follow.
    if (oscMonitor_) sources.push_back(oscMonitor_->status().stream().dropFirst().signal());
    return Stream<Unit>::merge(std::move(sources));
}

void ViewerMenuContent::dismiss() {
    // Copied because closing may release this content and dismiss_ with it, which would destroy
    // the function while it runs. For the same reason the hover is cancelled first and no member
    // is touched after close().
    auto close = dismiss_;
    navigation_->cancelHover();
    if (close) close();
}

// Covers a close that did not come through dismiss(). After one that did, the hover is already
// dropped and this changes nothing.
void ViewerMenuContent::popoverDidClose() { navigation_->cancelHover(); }

}  // namespace peakwell
