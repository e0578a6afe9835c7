#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/connection/connection_preferences.hpp"
#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/osc/osc_receive_monitor.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/meter_window.hpp"
#include "core/shell/meter_window_delegate.hpp"
#include "core/shell/meter_window_host.hpp"
#include "core/shell/window_event.hpp"

namespace peakwell {

class ConnectionSettingsController;

// The program's root: owns the meter model, the feed and the receive
// monitor from construction, starts them in order at launch, connects them
// to the meter window and to each other, and answers the window's frame and
// screen notifications. The toolkit creates the window and its content and
// hands them over; everything decided here is tested without a display.
//
// Create it with create() (callbacks refer back weakly). Main thread only.
class ApplicationDelegate final : public MeterWindowDelegate,
                                  public std::enable_shared_from_this<ApplicationDelegate> {
public:
    static constexpr const char* connectionHelpShownKey = "hasShownConnectionHelp";
    // The content size of a new meter window.
    static constexpr Size initialWindowSize{360, 230};
    // The status text when the delegate is gone.
    static constexpr const char* fallbackStatusText = "Waiting for OSC";

    // `listener` defaults to the program's UDP listener.
    static std::shared_ptr<ApplicationDelegate> create(MainLoop& loop, std::shared_ptr<SettingsStore> defaults,
                                                       const MeterTextWidths& textWidths,
                                                       std::shared_ptr<OSCReceiveListener> listener = nullptr);
    ~ApplicationDelegate() override;
    ApplicationDelegate(const ApplicationDelegate&) = delete;
    ApplicationDelegate& operator=(const ApplicationDelegate&) = delete;

    MeterModel& model() { return model_; }
    const std::shared_ptr<MeterFeed>& feed() const { return feed_; }
    const std::shared_ptr<OSCReceiveMonitor>& oscMonitor() const { return oscMonitor_; }
    SettingsStore& defaults() const { return *defaults_; }
    // Created on first use; owns the stored connection preferences.
    ConnectionSettingsController& connectionSettings();

    // The start sequence with a window the toolkit has created at the
    // initial size: window hooks, limits for its screen, centred, the saved
    // frame restored, then this delegate attached (so nothing in between is
    // saved), the subscriptions, the receiver configured, the window shown.
    void launch(MeterWindow& window, MeterWindowHost& host);
    // The program ends: the frame is saved.
    void terminate();
    // Screens were added, removed or rearranged.
    void screenParametersDidChange();
    // A second launch or a "Show Viewer" action: the window comes forward.
    void showWindow();
    void closeWindow();
    void togglePin();

    // "Waiting for OSC" and the like, for menus.
    static std::string connectionStatusText(const std::weak_ptr<ApplicationDelegate>& delegate);

    // Opens the context popover for a right click; set by the toolkit.
    std::function<void(const WindowEvent&)> showViewerContextMenu;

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
    ApplicationDelegate(MainLoop& loop, std::shared_ptr<SettingsStore> defaults, const MeterTextWidths& textWidths,
                        std::shared_ptr<OSCReceiveListener> listener);
    void refreshLimits();
    void subscribeWindow();
    void subscribeMonitor();

    MainLoop& loop_;
    std::shared_ptr<SettingsStore> defaults_;
    MeterModel model_;
    std::shared_ptr<MeterFeed> feed_;
    std::shared_ptr<OSCReceiveMonitor> oscMonitor_;
    std::unique_ptr<ConnectionSettingsController> connectionSettings_;
    MeterWindow* window_ = nullptr;
    MeterWindowHost* host_ = nullptr;
    // Declared last: ends the subscriptions before anything they use goes away.
    Observers observers_;
};

}  // namespace peakwell
