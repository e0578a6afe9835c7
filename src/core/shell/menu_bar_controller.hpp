#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/display/menu_bar_meter_row.hpp"
#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/settings_keys.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/subject.hpp"
#include "core/shell/menu_bar_menu.hpp"
#include "core/shell/menu_bar_status_button.hpp"

namespace peakwell {

// The program's permanent presence in the menu bar: a static icon, or,
// while live meters are on and some group is visible, a miniature meter of
// the visible channels. Its menu shows the connection status and the
// window, display, sharing and connection commands.
//
// Icon or meters is decided anew at every update. Readings reach the image
// at most every 50 ms (the latest of each interval), or every 500 ms where
// each image travels to a tray host that draws it again (swaybar spends
// about ten times on reading and drawing an image what the program spends
// on drawing it; twice a second keeps its cost near the program's own at
// the full rate), and only while meters are shown; changes of selection,
// visible groups or screens redraw at once on the next turn of the loop.
// A row whose picture (at the button's sizes) equals the one on display is
// not handed over again; the icon forgets the displayed row, so returning
// to live meters always draws. The icon is drawn again only when what it is
// drawn for changed: the button's height, the scale or the look.
//
// Knows nothing of the window or the mobile host: the application hands
// it callbacks for those. The toolkit's tray is the `button` and forwards
// the menu's actions. Create it with create() (subscriptions refer back
// weakly). Main thread only; the model, the settings store and the button
// must outlive it.
class MenuBarController : public std::enable_shared_from_this<MenuBarController> {
public:
    // Whether the item shows live meters (a boolean; missing or any other
    // type: on). Written on every toggle.
    static constexpr const char* showsLiveMetersKey = settings_keys::menuBarShowsLiveMeters.key;
    // Readings redraw the image at most once per interval (seconds).
    static constexpr double readingsInterval = 0.05;
    // The same where each image travels to a tray host (imagesTravelToHost).
    static constexpr double hostReadingsInterval = 0.5;
    // The interval for a button (none: the program's own).
    static double readingsIntervalFor(const MenuBarStatusButton* button);
    // The tooltip and accessible name when the application has no name.
    static constexpr const char* fallbackName = "Peakwell";

    // What the controller needs from outside the meter model and the feed.
    struct Callbacks {
        std::function<bool()> isViewerVisible;
        std::function<void()> toggleViewer;
        std::function<std::string()> connectionStatus;
        std::function<void()> showConnectionSettings;
        std::function<void()> showConnectionHelp;
        std::function<bool()> isSharingMeters;
        std::function<void()> toggleMeterSharing;
        // The meter page's addresses while sharing is on; none otherwise.
        std::function<std::vector<std::string>()> sharingAddresses;
        // What sharing is doing, for the item's tooltip, while it is on; empty
        // otherwise.
        std::function<std::string()> sharingStatus;
        // Ends the program ("Quit").
        std::function<void()> terminateApplication;
    };

    // Reads the live-meter choice from `defaults`, draws the first image at
    // once and subscribes. Without a button (no tray) nothing is ever drawn.
    static std::shared_ptr<MenuBarController> create(MainLoop& loop, MeterModel& model, std::shared_ptr<MeterFeed> feed,
                                                     SettingsStore& defaults, MenuBarStatusButton* button,
                                                     Callbacks callbacks);
    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    bool showsLiveMeters() const { return showsLiveMeters_; }
    // The row on display; none while the icon is shown.
    const std::optional<MenuBarMeterRow>& displayedRow() const { return displayedRow_; }

    // The menu is about to open: the states it shows now.
    MenuBarMenu::State menuWillOpen() const;

    // ---- Menu actions ----
    void toggleViewerAction();
    // Inverts live meters, stores the choice, redraws with the current readings.
    void toggleLiveMeters();
    void togglePin();
    void toggleMeterSharingAction();
    void openConnectionSettings();
    void openConnectionHelp();
    void quit();
    // The action of a menu item (nothing for the status line, the opacity
    // item and separators).
    void choose(MenuBarMenu::Item item);

    // Screens changed (added, removed, rearranged, rescaled): the image is
    // drawn again on the next turn for the button's new scale and look, and
    // handed over even where its pixels are those shown (the tray may have
    // started anew).
    void screenParametersDidChange();

    // The stored choice: a stored boolean, else true.
    static bool readShowsLiveMeters(const SettingsStore& defaults);
    // The button's tooltip and accessible name: the application's name, else "Peakwell".
    static std::string toolTip(const std::optional<std::string>& applicationName);
    // The item's whole tooltip: that name, the connection status on a second
    // line, and while sharing is on what it is doing on a third (lines that
    // would be empty are left out).
    std::string toolTipText(const std::optional<std::string>& applicationName) const;

private:
    MenuBarController(MeterModel& model, std::shared_ptr<MeterFeed> feed, SettingsStore& defaults,
                      MenuBarStatusButton* button, Callbacks callbacks);
    void subscribe(MainLoop& loop);
    bool liveMode() const { return showsLiveMeters_ && !model_.visibleGroups().get().empty(); }
    void updateImage(const ReadingsMap& readings);

    MeterModel& model_;
    std::shared_ptr<MeterFeed> feed_;
    SettingsStore& defaults_;
    MenuBarStatusButton* button_;
    Callbacks callbacks_;
    Subject<Unit> screenChanges_;
    bool showsLiveMeters_;
    // What the icon on display was drawn for; none while meters show.
    struct IconLook {
        double height = 0;
        std::optional<double> backingScale;
        MenuBarAppearance appearance;
        bool operator==(const IconLook&) const = default;
    };
    std::optional<IconLook> shownIcon_;
    std::optional<MenuBarMeterRow> displayedRow_;
    // The displayed row's picture as the button was handed it.
    TrayMeterIcon::Picture displayedPicture_;
    // Declared last: ends the subscriptions before the rest goes away.
    Observers observers_;
};

}  // namespace peakwell
