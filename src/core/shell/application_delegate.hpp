#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/connection/connection_settings_controller.hpp"
#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/mobile/mobile_meter_host.hpp"
#include "core/mobile/mobile_meter_transport.hpp"
#include "core/mobile_frame/mobile_meter_frame.hpp"
#include "core/osc/connection_preferences.hpp"
#include "core/osc/osc_receive_monitor.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/settings_keys.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/menu_bar_controller.hpp"
#include "core/shell/meter_window.hpp"
#include "core/shell/meter_window_delegate.hpp"
#include "core/shell/meter_window_host.hpp"
#include "core/shell/sharing_status.hpp"
#include "core/shell/viewer_context_menu.hpp"
#include "core/shell/window_event.hpp"

namespace peakwell {

// The program's root: owns the meter model, the feed and the receive
// monitor from construction, starts them in order at launch, connects them
// to the meter window and to each other, and answers the window's frame and
// screen notifications. The toolkit creates the window and its content and
// hands them over; everything decided here is tested without a display.
//
// Create it with create() (callbacks refer back weakly). Main thread only.
class ApplicationDelegate final : public MeterWindowDelegate, public std::enable_shared_from_this<ApplicationDelegate> {
public:
    static constexpr const char* connectionHelpShownKey = settings_keys::hasShownConnectionHelp.key;
    // Only its presence is read: it keeps the first-launch help closed.
    static constexpr const char* viewerWindowVisibleKey = settings_keys::viewerWindowVisible.key;
    // The content size of a new meter window.
    static constexpr Size initialWindowSize{360, 230};
    // The status text when the delegate is gone.
    static constexpr const char* fallbackStatusText = "Waiting for OSC";

    // What the delegate's parts use of the desktop and the network. Each has
    // the program's own default: the UDP listener, the TCP transport and the
    // meter page's web server advertised through the platform's DNS-SD service, and a settings
    // window-less environment.
    struct Services {
        std::shared_ptr<OSCReceiveListener> listener;
        std::shared_ptr<MobileMeterTransport> mobileTransport;
        std::shared_ptr<MobileMeterTransport> webTransport;
        ConnectionSettingsController::Environment settingsEnvironment;
        // Where the sharing status lines go (by default: standard error).
        std::function<void(const std::string& line)> log;
    };

    // Sharing's status is logged once it has settled this long after a
    // change, so that a start says where it ended up in one line.
    static constexpr double sharingLogDelay = 0.5;

    // The loop and the settings store belong to the application and must
    // outlive the delegate; every part that keeps settings is handed this store.
    static std::shared_ptr<ApplicationDelegate> create(MainLoop& loop, SettingsStore& defaults,
                                                       const MeterTextWidths& textWidths, Services services = {});
    ~ApplicationDelegate() override;
    ApplicationDelegate(const ApplicationDelegate&) = delete;
    ApplicationDelegate& operator=(const ApplicationDelegate&) = delete;

    MeterModel& model() { return model_; }
    const std::shared_ptr<MeterFeed>& feed() const { return feed_; }
    const std::shared_ptr<OSCReceiveMonitor>& oscMonitor() const { return oscMonitor_; }
    SettingsStore& defaults() const { return defaults_; }
    // Created on first use; owns the stored connection preferences.
    ConnectionSettingsController& connectionSettings();
    // Created on first use; shares the meters with companion apps.
    MobileMeterHost& mobileMeterHost();
    // Created with it: the same frames for browsers, on the meter page's
    // server. It follows the companions' host: on exactly while sharing is.
    MobileMeterHost& webViewerHost();
    // Sharing switched from the menu, for companions and browsers alike.
    void toggleMeterSharing();
    // Where browsers find the meter page while sharing is on and the page's
    // server listens ("http://HOST.local:PORT/" and the numeric ones).
    std::vector<std::string> webViewerUrls();
    // What sharing is doing now, for the tray's tooltip, --print-url and the
    // log (which gets one line per change of its text).
    SharingStatus sharingStatus();
    // Sharing switched on or off from outside the menus (the command line);
    // nothing happens when it already is.
    void setSharing(bool on);
    // Created on first use; the meter window's context popover.
    ViewerContextMenu& viewerContextMenu();

    // The start sequence with a window the toolkit has created at the
    // initial size: window hooks, limits for its screen, centred, the saved
    // frame restored, then this delegate attached (so nothing in between is
    // saved), the window's subscriptions, the status item
    // (`createStatusItem`), the monitor's subscriptions, the receiver
    // configured, sharing started if it was on, the window shown, and at the
    // very first launch the connection help.
    void launch(MeterWindow& window, MeterWindowHost& host, const std::function<void()>& createStatusItem = {});
    // The program ends: sharing stops and the frame is saved.
    void terminate();
    // The window is about to go away: the delegate lets go of it.
    void releaseWindow();
    // Screens were added, removed or rearranged.
    void screenParametersDidChange();
    // A second launch or a "Show Viewer" action: the window comes forward.
    void showWindow();
    void closeWindow();
    void togglePin();

    // "Waiting for OSC" and the like, for menus.
    static std::string connectionStatusText(const std::weak_ptr<ApplicationDelegate>& delegate);
    // The frame sharing sends: the visible groups with their shown channels
    // and the device name; an empty frame when the delegate is gone.
    static MobileMeterFrame currentMobileFrame(const std::weak_ptr<ApplicationDelegate>& delegate);
    // Whether the window exists and is on screen; false when the delegate is gone.
    static bool isViewerVisible(const std::weak_ptr<ApplicationDelegate>& delegate);
    // Hides a visible window, shows a hidden one.
    void toggleViewer();
    // The status item's callbacks, each holding the delegate weakly with its
    // neutral fallback; `terminate` ends the program.
    MenuBarController::Callbacks menuBarCallbacks(std::function<void()> terminate);

    // Opens the context popover for a right click; set by the toolkit.
    std::function<void(const WindowEvent&)> showViewerContextMenu;
    // Whether a tray shows the status item now; set by the toolkit. Unset,
    // the context popover offers the tray menu's own rows itself.
    std::function<bool()> isStatusItemShown;

    // MeterWindowDelegate
    void windowDidMove() override;
    void windowWillClose() override;
    Size windowWillResize(Size proposed) override;
    void windowDidResize() override;
    void windowDidChangeScreen() override;

    // The window's size limits for `screen`, with the stacking threshold
    // handed to the model.
    void applySizeLimits(const std::optional<DisplayScreen>& screen);
    void saveFrame();
    void updateOSCChannelCounts();

private:
    ApplicationDelegate(MainLoop& loop, SettingsStore& defaults, const MeterTextWidths& textWidths, Services services);
    void refreshLimits();
    void subscribeWindow();
    void subscribeMonitor();
    void showFirstLaunchHelp();
    void meterStateDidChange();
    void sharingStatusDidChange();
    void logSharingStatus();
    // Sharing, for the tray menu and the context popover alike.
    static bool isSharingMeters(const std::weak_ptr<ApplicationDelegate>& delegate);
    static void toggleMeterSharing(const std::weak_ptr<ApplicationDelegate>& delegate);

    MainLoop& loop_;
    SettingsStore& defaults_;
    MeterModel model_;
    std::shared_ptr<MeterFeed> feed_;
    std::shared_ptr<OSCReceiveMonitor> oscMonitor_;
    std::shared_ptr<MobileMeterTransport> mobileTransport_;
    std::shared_ptr<MobileMeterTransport> webTransport_;
    ConnectionSettingsController::Environment settingsEnvironment_;
    std::unique_ptr<ConnectionSettingsController> connectionSettings_;
    std::shared_ptr<MobileMeterHost> mobileMeterHost_;
    std::shared_ptr<MobileMeterHost> webViewerHost_;
    std::unique_ptr<ViewerContextMenu> viewerContextMenu_;
    MeterWindow* window_ = nullptr;
    MeterWindowHost* host_ = nullptr;
    std::function<void(const std::string&)> log_;
    Cancellable sharingLog_;
    std::string loggedSharingStatus_ = SharingStatus().text();
    // Declared last: ends the subscriptions before anything they use goes away.
    Observers observers_;
};

}  // namespace peakwell
