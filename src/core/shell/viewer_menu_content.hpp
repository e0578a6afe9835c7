#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/meters/channel_group.hpp"
#include "core/meters/meter_model.hpp"
#include "core/osc/osc_receive_monitor.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/geometry.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/stream.hpp"
#include "core/shell/viewer_menu_navigation.hpp"
#include "core/shell/viewer_menu_page.hpp"
#include "core/shell/viewer_menu_row.hpp"

namespace peakwell {

// The content of one open context popover of the meter window, as values
// the toolkit draws: the connection status line, the left column (the
// visible groups' channel pages, the visibility and opacity pages, pinning,
// the connection windows, closing the window) and the page of the right
// column. While no tray shows the program's item (a desktop without one,
// or its panel gone) the rows only the tray menu has join them: sharing
// with mobile devices and quitting, so every command stays in reach. Every row carries its action, so the toolkit only
// forwards clicks and pointer movement.
//
// Actions that leave the popover close it through `dismiss`, which the
// toolkit supplies when it opens the popover: commands to other windows
// close it first and then act; a channel choice and "Always on Top" act
// first and then close it; visibility rows leave it open.
//
// Owns its page navigation for the popover's lifetime and sends the
// channel page of a group that gets hidden back to the visibility page.
// Create it with create() (row actions refer back weakly). Main thread only;
// the model must outlive it.
class ViewerMenuContent : public std::enable_shared_from_this<ViewerMenuContent> {
public:
    // What the popover needs from the rest of the program.
    struct Callbacks {
        std::function<std::string()> connectionStatus;
        std::function<void()> closeViewer;
        std::function<void()> showConnectionSettings;
        std::function<void()> showConnectionHelp;
        // Whether a tray shows the program's item (and so its menu) now.
        std::function<bool()> isStatusItemShown;
        std::function<bool()> isSharingMeters;
        std::function<void()> toggleMeterSharing;
        // Ends the program ("Quit").
        std::function<void()> terminateApplication;
    };

    static constexpr const char* channelsTitleSuffix = " Channels";
    static constexpr const char* visibilityTitle = "View Channels";
    static constexpr const char* pinTitle = "Always on Top";
    static constexpr const char* opacityTitle = "Viewer Opacity";
    static constexpr const char* connectionSettingsTitle = "Connection Settings\u2026";
    static constexpr const char* connectionHelpTitle = "Connection Help";
    static constexpr const char* closeViewerTitle = "Close Window";
    // The rows of the tray menu the popover offers while no tray is up.
    static constexpr const char* shareMetersTitle = "Share Meters with Mobile";
    static constexpr const char* quitTitle = "Quit";

    // Opens on the channel page of `firstGroup`, or on the visibility page
    // without one.
    static std::shared_ptr<ViewerMenuContent> create(MainLoop& loop, MeterModel& model,
                                                     std::shared_ptr<OSCReceiveMonitor> oscMonitor, Callbacks callbacks,
                                                     std::optional<ChannelGroup> firstGroup,
                                                     std::function<void()> dismiss);
    ViewerMenuContent(const ViewerMenuContent&) = delete;
    ViewerMenuContent& operator=(const ViewerMenuContent&) = delete;

    ViewerMenuNavigation& navigation() const { return *navigation_; }

    // The header: the connection status line, and its tooltip, the status's
    // longer explanation.
    std::string statusText() const;
    std::string statusDetail() const;

    // The left column in sections, top to bottom, with a divider between
    // consecutive sections (the visible groups' section is left out while
    // no group is visible).
    std::vector<std::vector<ViewerMenuRow>> mainColumn() const;
    // Whether the rows only the tray menu has are offered: while no tray shows
    // the program's item (asked when the popover opens and at each refresh).
    bool offersTrayOnlyRows() const;
    // The popover's size: the fixed size, taller by a row for each row
    // offered in place of the tray's.
    Size contentSize() const;
    // The right column for the page shown.
    ViewerMenuPage page() const { return pageFor(navigation_->detail().get()); }
    // The right column for any page: a menu that shows every page at once as
    // submenus asks for each.
    ViewerMenuPage pageFor(ViewerMenuNavigation::Detail detail) const;
    // "1" for one channel, else "1–n" (with an en dash).
    static std::string channelChoiceTitle(int count);

    // One signal after every change that alters the content: channel counts,
    // visible groups, pinning, connection status or the page shown. (The
    // opacity control follows the opacity itself.)
    Stream<Unit> changes() const;

    // Closes the popover (dropping any pending hover).
    void dismiss();
    // The popover left the screen, by whatever means: a pending hover is dropped.
    void popoverDidClose();

private:
    ViewerMenuContent(MeterModel& model, std::shared_ptr<OSCReceiveMonitor> oscMonitor, Callbacks callbacks,
                      std::shared_ptr<ViewerMenuNavigation> navigation, std::function<void()> dismiss);

    std::weak_ptr<ViewerMenuContent> weakSelf() const;
    ViewerMenuRow detailRow(std::string title, ViewerMenuNavigation::Detail detail) const;
    ViewerMenuRow commandRow(std::string title, std::function<void()> Callbacks::*command) const;
    std::vector<ViewerMenuRow> channelItems(ChannelGroup group) const;
    std::vector<ViewerMenuRow> visibilityItems() const;

    MeterModel& model_;
    std::shared_ptr<OSCReceiveMonitor> oscMonitor_;
    Callbacks callbacks_;
    std::shared_ptr<ViewerMenuNavigation> navigation_;
    std::function<void()> dismiss_;
    // Declared last: ends the subscriptions before the rest goes away.
    Observers observers_;
};

}  // namespace peakwell
