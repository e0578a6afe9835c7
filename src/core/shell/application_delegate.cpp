/*
 * Wires the meter model, the feed, the OSC monitor, the connection settings and the two sharing
 * hosts to one window. launch() installs the window hooks, places the window, subscribes to the
 * model and the monitor, then configures the receiver and starts sharing. From there readings go
 * from the monitor into the feed, and both hosts pull frames built from the feed and the model.
 * Window events come back through the delegate methods, which enforce size limits and save the
 * frame. Stored callbacks hold the delegate weakly, while the window and its host are plain
 * pointers that releaseWindow() clears.
 */
#include "core/shell/application_delegate.hpp"

#include <cstdio>

#include "core/mobile/service_discovery.hpp"
#include "core/platform/user_number.hpp"
#include "core/shell/meter_window_limits.hpp"
#include "core/shell/saved_window_frame.hpp"
#include "core/web/web_viewer_address.hpp"
#include "core/web/web_viewer_transport.hpp"

namespace peakwell {

// The object must be owned by a shared pointer before any part is wired, because weak_from_this()
// yields an empty pointer while the constructor runs. The private constructor rules out
// std::make_shared here.
std::shared_ptr<ApplicationDelegate> ApplicationDelegate::create(MainLoop& loop, SettingsStore& defaults,
                                                                 const MeterTextWidths& textWidths, Services services) {
    return std::shared_ptr<ApplicationDelegate>(
        new ApplicationDelegate(loop, defaults, textWidths, std::move(services)));
}

// The model, the feed and the monitor, in that order, and nothing else.
ApplicationDelegate::ApplicationDelegate(MainLoop& loop, SettingsStore& defaults, const MeterTextWidths& textWidths,
                                         Services services)
    : loop_(loop),
      defaults_(defaults),
      model_(defaults_, textWidths),
      feed_(MeterFeed::create(loop)),
      oscMonitor_(OSCReceiveMonitor::create(loop, std::move(services.listener))),
      mobileTransport_(std::move(services.mobileTransport)),
      webTransport_(std::move(services.webTransport)),
      settingsEnvironment_(std::move(services.settingsEnvironment)),
      log_(std::move(services.log)) {}

ApplicationDelegate::~ApplicationDelegate() {
    // The subscriptions end before the window is let go, so none of their sinks runs during the
    // rest of the teardown.
    observers_.clear();
    releaseWindow();
}

void ApplicationDelegate::releaseWindow() {
    // The window holds a plain pointer back, which would dangle after destruction. It is cleared
    // only while it still points here, so a delegate attached by someone else stays.
    if (window_ && window_->delegate == this) window_->delegate = nullptr;
    window_ = nullptr;
    host_ = nullptr;
}

ConnectionSettingsController& ApplicationDelegate::connectionSettings() {
    if (!connectionSettings_) {
        // The delegate owns the controller and the controller is given this callback, so capturing
        // a shared pointer would form a cycle that keeps both alive.
        std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
        connectionSettings_ = std::make_unique<ConnectionSettingsController>(
            defaults_,
            [weak](const ConnectionPreferences& preferences) {
                auto self = weak.lock();
                if (!self) return;
                // The monitor gets the channel counts before the new preferences, in the same
                // order as at launch.
                self->updateOSCChannelCounts();
                self->oscMonitor_->configure(preferences);
            },
            settingsEnvironment_);
    }
    return *connectionSettings_;
}

MobileMeterHost& ApplicationDelegate::mobileMeterHost() {
    if (!mobileMeterHost_) {
        std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
        // The transport is moved out for good. That works because this block runs once: afterwards
        // mobileMeterHost_ is set and is returned as it is.
        mobileMeterHost_ = MobileMeterHost::create(loop_, defaults_, std::move(mobileTransport_),
                                                   [weak] { return currentMobileFrame(weak); });
        mobileMeterHost_->statusChanged = [weak] {
            if (auto self = weak.lock()) self->sharingStatusDidChange();
        };
    }
    return *mobileMeterHost_;
}

MobileMeterHost& ApplicationDelegate::webViewerHost() {
    if (!webViewerHost_) {
        std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
        // A transport handed in through Services is used as given. Otherwise one is built here,
        // whose options look up the port and the current line when they are called, not now.
        if (!webTransport_) {
            WebViewerTransport::Options options;
            options.preferredPort = [weak] {
                auto self = weak.lock();
                return self ? WebViewerAddress::preferredPort(self->defaults_, currentUserNumber()) : std::uint16_t{0};
            };
            options.currentLine = [weak]() -> std::optional<std::string> {
                auto self = weak.lock();
                // Tests the field instead of calling webViewerHost(): the transport exists before
                // its host is assigned, and the accessor would then start building another host.
                if (!self || !self->webViewerHost_) return std::nullopt;
                // The line carries the time since the stream began: with the loop at 12.5 and a
                // start at 10.0, encodedLine() gets 2.5.
                return currentMobileFrame(weak).encodedLine(self->loop_.now() -
                                                            self->webViewerHost_->streamStartedAt());
            };
            webTransport_ =
                std::make_shared<WebViewerTransport>(loop_, makeServiceAdvertiser(loop_), std::move(options));
        }
        webViewerHost_ = MobileMeterHost::create(loop_, defaults_, std::move(webTransport_),
                                                 [weak] { return currentMobileFrame(weak); });
        webViewerHost_->statusChanged = [weak] {
            if (auto self = weak.lock()) self->sharingStatusDidChange();
        };
    }
    return *webViewerHost_;
}

// The companions' host is toggled first, and its new state then decides whether the browsers' host
// starts or stops. The browsers' host is not toggled by itself, as two separate toggles could
// leave the pair in opposite states.
void ApplicationDelegate::toggleMeterSharing() {
    mobileMeterHost().toggle();
    if (mobileMeterHost().isEnabled()) {
        webViewerHost().startIfEnabled();
    } else {
        webViewerHost().stop();
    }
}

std::vector<std::string> ApplicationDelegate::webViewerUrls() {
    const auto port = webViewerHost().listeningPort();
    // Being enabled is not enough for an address: without a listening port there is nothing to
    // open, and the list stays empty.
    if (!webViewerHost().isEnabled() || !port) return {};
    return WebViewerAddress::urls(WebViewerAddress::localHostName(), WebViewerAddress::localAddresses(), *port);
}

void ApplicationDelegate::setSharing(bool on) {
    // Toggling only on a difference makes repeated calls harmless: setSharing(true) while sharing
    // is on changes nothing.
    if (mobileMeterHost().isEnabled() != on) toggleMeterSharing();
}

SharingStatus ApplicationDelegate::sharingStatus() {
    SharingStatus status;
    status.enabled = mobileMeterHost().isEnabled();
    // While sharing is off the other fields keep their defaults, and neither the addresses nor the
    // browsers' host are consulted.
    if (!status.enabled) return status;
    const auto addresses = WebViewerAddress::localAddresses();
    const auto hostName = WebViewerAddress::localHostName();
    // The first numeric address is preferred, then the host name, then "localhost". With no
    // addresses and the name "studio" the result is "studio.local".
    status.address = !addresses.empty() ? addresses.front() : !hostName.empty() ? hostName + ".local" : "localhost";
    status.pagePort = webViewerHost().listeningPort();
    status.preferredPagePort = WebViewerAddress::preferredPort(defaults_, currentUserNumber());
    status.companionPort = mobileMeterHost().listeningPort();
    status.pageAdvertisement = webViewerHost().advertisement();
    status.companionAdvertisement = mobileMeterHost().advertisement();
    return status;
}

void ApplicationDelegate::sharingStatusDidChange() {
    // A pending check is left running, not restarted, so the delay counts from the first change.
    // Changes at 0, 0.2 and 0.4 share one check at 0.5, which reads the status as it is by then.
    if (sharingLog_.active()) return;
    sharingLog_ = loop_.runAfter(sharingLogDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->logSharingStatus();
    });
}

void ApplicationDelegate::logSharingStatus() {
    // Dropping the handle lets the next change schedule a new check, since
    // sharingStatusDidChange() returns early while the handle is active.
    sharingLog_ = Cancellable();
    const std::string text = sharingStatus().text();
    // Compares with the last logged text, which begins as that of a default SharingStatus. Sharing
    // that goes on and off again within one delay therefore leaves no line.
    if (text == loggedSharingStatus_) return;
    loggedSharingStatus_ = text;
    const std::string line = "peakwell: " + text;
    if (log_) {
        log_(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

// Both hosts are told that something changed but are handed no data; the frame comes from
// currentMobileFrame(), which they were given at creation.
void ApplicationDelegate::meterStateDidChange() {
    mobileMeterHost().meterStateDidChange();
    webViewerHost().meterStateDidChange();
}

ViewerContextMenu& ApplicationDelegate::viewerContextMenu() {
    if (!viewerContextMenu_) {
        std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
        ViewerContextMenu::Callbacks callbacks;
        callbacks.connectionStatus = [weak] { return connectionStatusText(weak); };
        callbacks.closeViewer = [weak] {
            if (auto self = weak.lock()) self->closeWindow();
        };
        callbacks.showConnectionSettings = [weak] {
            if (auto self = weak.lock()) self->connectionSettings().showSettings();
        };
        callbacks.showConnectionHelp = [weak] {
            if (auto self = weak.lock()) self->connectionSettings().showHelp();
        };
        callbacks.isStatusItemShown = [weak] {
            auto self = weak.lock();
            // The hook is looked up on each call, so the toolkit may set it after this menu
            // exists. Until then the answer is false.
            return self && self->isStatusItemShown && self->isStatusItemShown();
        };
        callbacks.isSharingMeters = [weak] { return isSharingMeters(weak); };
        callbacks.toggleMeterSharing = [weak] { toggleMeterSharing(weak); };
        // The window's own way out (Ctrl+Q).
        callbacks.terminateApplication = [weak] {
            auto self = weak.lock();
            if (self && self->window_ && self->window_->terminateApplication) self->window_->terminateApplication();
        };
        viewerContextMenu_ = std::make_unique<ViewerContextMenu>(loop_, model_, oscMonitor_, std::move(callbacks));
    }
    return *viewerContextMenu_;
}

// Combines the model's visible groups and their channel counts with the feed's latest readings. It
// is the frame source of both hosts, so companions and browsers see the same selection.
MobileMeterFrame ApplicationDelegate::currentMobileFrame(const std::weak_ptr<ApplicationDelegate>& delegate) {
    auto self = delegate.lock();
    if (!self) return MobileMeterFrame();
    std::vector<MobileMeterFrame::VisibleGroup> groups;
    for (const ChannelGroup group : self->model_.visibleGroups().get())
        groups.push_back({group, self->model_.count(group)});
    return MobileMeterFrame::fromReadings(groups, self->feed_->readings().get(), self->model_.deviceName().get());
}

bool ApplicationDelegate::isViewerVisible(const std::weak_ptr<ApplicationDelegate>& delegate) {
    auto self = delegate.lock();
    return self && self->host_ && self->host_->isVisible();
}

MenuBarController::Callbacks ApplicationDelegate::menuBarCallbacks(std::function<void()> terminate) {
    std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
    MenuBarController::Callbacks callbacks;
    callbacks.isViewerVisible = [weak] { return isViewerVisible(weak); };
    callbacks.toggleViewer = [weak] {
        if (auto self = weak.lock()) self->toggleViewer();
    };
    callbacks.connectionStatus = [weak] { return connectionStatusText(weak); };
    callbacks.showConnectionSettings = [weak] {
        if (auto self = weak.lock()) self->connectionSettings().showSettings();
    };
    callbacks.showConnectionHelp = [weak] {
        if (auto self = weak.lock()) self->connectionSettings().showHelp();
    };
    callbacks.isSharingMeters = [weak] { return isSharingMeters(weak); };
    callbacks.toggleMeterSharing = [weak] { toggleMeterSharing(weak); };
    callbacks.sharingAddresses = [weak] {
        auto self = weak.lock();
        return self ? self->webViewerUrls() : std::vector<std::string>();
    };
    callbacks.sharingStatus = [weak] {
        auto self = weak.lock();
        if (!self) return std::string();
        const auto status = self->sharingStatus();
        // An empty string stands for sharing being off as well as for a delegate that is gone, so
        // the caller needs no separate test.
        return status.enabled ? status.text() : std::string();
    };
    callbacks.terminateApplication = std::move(terminate);
    return callbacks;
}

bool ApplicationDelegate::isSharingMeters(const std::weak_ptr<ApplicationDelegate>& delegate) {
    auto self = delegate.lock();
    return self && self->mobileMeterHost().isEnabled();
}

void ApplicationDelegate::toggleMeterSharing(const std::weak_ptr<ApplicationDelegate>& delegate) {
    if (auto self = delegate.lock()) self->toggleMeterSharing();
}

void ApplicationDelegate::toggleViewer() {
    // Before launch() and after releaseWindow() there is no window, and the toggle does nothing.
    if (!window_ || !host_) return;
    if (host_->isVisible()) {
        window_->surface().close();
    } else {
        host_->showInFront();
    }
}

void ApplicationDelegate::launch(MeterWindow& window, MeterWindowHost& host,
                                 const std::function<void()>& createStatusItem) {
    std::weak_ptr<ApplicationDelegate> weak = weak_from_this();

    // Window hooks.
    window.controlFrames = [weak] {
        auto self = weak.lock();
        return self ? self->model_.controlFrames() : std::vector<Rect>{};
    };
    window.showViewerContextMenu = [weak](const WindowEvent& event) {
        auto self = weak.lock();
        if (self && self->showViewerContextMenu) self->showViewerContextMenu(event);
    };
    // These pointers must be set before the limits below are applied, because applySizeLimits()
    // does nothing without a window.
    window_ = &window;
    host_ = &host;
    window.prepareForScreen = [weak](const DisplayScreen& screen) {
        if (auto self = weak.lock()) self->applySizeLimits(screen);
    };

    // Initial limits, then centred on the screen.
    const auto screen = window.currentScreen();
    // Limits are computed first and enforced second, and only then is the frame read for centring,
    // so the position fits the size the window really has.
    applySizeLimits(screen);
    window.enforceSizeLimits(screen ? std::optional<Rect>(screen->visibleFrame) : std::nullopt);
    if (screen) {
        const Rect frame = window.surface().frame();
        const Rect& visible = screen->visibleFrame;
        // Half the frame size is taken off the middle of the usable area. On a 1920 by 1080 area
        // at the origin, a 360 by 230 frame lands at x 780 and y 425.
        window.setFrame(
            {visible.midX() - frame.width / 2, visible.midY() - frame.height / 2, frame.width, frame.height}, false);
    }

    // The saved frame may belong to another screen than the current one, so the restore gets a
    // callback that applies the limits for the screen it passes in.
    saved_window_frame::restore(window, defaults_, [weak](const DisplayScreen& target) {
        if (auto self = weak.lock()) self->applySizeLimits(target);
    });

    // Attached only now: nothing above is saved as the user's frame.
    window.delegate = this;

    subscribeWindow();
    if (createStatusItem) createStatusItem();
    subscribeMonitor();

    // The receiver is configured after subscribeMonitor(), so the sinks are already in place when
    // its status and readings start to change.
    const ConnectionPreferences preferences = connectionSettings().preferences().get();
    updateOSCChannelCounts();
    oscMonitor_->configure(preferences);
    mobileMeterHost().startIfEnabled();
    webViewerHost().startIfEnabled();

    host.showInFront();
    showFirstLaunchHelp();
}

void ApplicationDelegate::showFirstLaunchHelp() {
    if (defaults_.boolForKey(connectionHelpShownKey)) return;
    // The flag is stored before the second test, so an installation that already has the window
    // key is marked as well and the help is not considered again at later launches.
    defaults_.setBool(connectionHelpShownKey, true);
    if (!defaults_.objectForKey(viewerWindowVisibleKey)) connectionSettings().showHelp();
}

void ApplicationDelegate::subscribeWindow() {
    std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
    // There is no dropFirst() on this stream or on the opacity, unlike the ones below, so their
    // first value reaches the host too.
    observers_.insert(model_.pinned().stream().sink([weak](const bool& pinned) {
        auto self = weak.lock();
        if (self && self->host_) self->host_->setStaysOnTop(pinned);
    }));
    observers_.insert(model_.appliedViewerOpacity().stream().sink([weak](const double& opacity) {
        auto self = weak.lock();
        if (self && self->host_) self->host_->setOpacity(opacity);
    }));
    // A new device name changes the detail heights: new limits on the next
    // turn, once every subscriber has seen the name.
    observers_.insert(model_.deviceName().stream().dropFirst().removeDuplicates().sink(
        [weak, &loop = loop_](const std::optional<std::string>&) {
            loop.post([weak] {
                if (auto self = weak.lock()) self->refreshLimits();
            });
        }));
    // The first value of each stream is skipped because launch() has already applied the limits
    // and sends the channel counts itself.
    auto selection = Stream<Unit>::merge(
        {model_.selected().stream().dropFirst().signal(), model_.visibleGroups().stream().dropFirst().signal()});
    observers_.insert(selection.sink([weak, &loop = loop_](const Unit&) {
        // The work waits for a later turn of the loop, when the change being announced is
        // complete. Limits, receiver counts and shared frames are then all derived from the same
        // settled model.
        loop.post([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->refreshLimits();
            self->updateOSCChannelCounts();
            self->meterStateDidChange();
        });
    }));
}

void ApplicationDelegate::subscribeMonitor() {
    std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
    observers_.insert(oscMonitor_->status().stream().sink([weak](const OSCReceiveStatus& status) {
        if (auto self = weak.lock()) self->connectionSettings().updateStatus(status.settingsMessage());
    }));
    observers_.insert(oscMonitor_->diagnostics().stream().sink([weak](const std::string& text) {
        if (auto self = weak.lock()) self->connectionSettings().updateDiagnostics(text);
    }));
    observers_.insert(
        oscMonitor_->deviceName().stream().removeDuplicates().sink([weak](const std::optional<std::string>& name) {
            auto self = weak.lock();
            if (!self) return;
            // Setting the name on the model also triggers the sink in subscribeWindow(), which
            // refreshes the size limits on a later turn.
            self->model_.setDeviceName(name);
            self->meterStateDidChange();
        }));
    observers_.insert(oscMonitor_->readings().stream().sink([weak](const ReadingsMap& readings) {
        auto self = weak.lock();
        if (!self) return;
        // The feed must take the readings before the hosts are notified, because the frames they
        // ask for are read from the feed. In the reverse order they could send the previous
        // values.
        self->feed_->update(readings);
        self->meterStateDidChange();
    }));
}

void ApplicationDelegate::refreshLimits() {
    if (!window_) return;
    const auto screen = window_->currentScreen();
    applySizeLimits(screen);
    window_->enforceSizeLimits(screen ? std::optional<Rect>(screen->visibleFrame) : std::nullopt);
}

void ApplicationDelegate::applySizeLimits(const std::optional<DisplayScreen>& screen) {
    if (window_) peakwell::applySizeLimits(*window_, screen, model_);
}

void ApplicationDelegate::saveFrame() {
    if (window_) saved_window_frame::save(*window_, defaults_);
}

void ApplicationDelegate::updateOSCChannelCounts() {
    ChannelCounts counts;
    // Counts go out for all groups, not just the visible ones, so the monitor has an entry for a
    // group before it is shown.
    for (const auto group : channel_group::allCases) counts[group] = model_.count(group);
    oscMonitor_->updateChannelCounts(counts);
}

void ApplicationDelegate::terminate() {
    // Sharing stops before the frame is saved, and saveFrame() does nothing if the window has
    // already been released.
    mobileMeterHost().stop();
    webViewerHost().stop();
    saveFrame();
}

void ApplicationDelegate::screenParametersDidChange() { refreshLimits(); }

void ApplicationDelegate::showWindow() {
    if (host_) host_->showInFront();
}

void ApplicationDelegate::closeWindow() {
    if (window_) window_->surface().close();
}

void ApplicationDelegate::togglePin() { model_.setPinned(!model_.pinned().get()); }

std::string ApplicationDelegate::connectionStatusText(const std::weak_ptr<ApplicationDelegate>& delegate) {
    auto self = delegate.lock();
    return self ? self->oscMonitor_->status().get().title() : fallbackStatusText;
}

void ApplicationDelegate::windowDidMove() { saveFrame(); }

void ApplicationDelegate::windowWillClose() { saveFrame(); }

Size ApplicationDelegate::windowWillResize(Size proposed) {
    // Clamps the proposed size while a resize is under way. Before any limits are set the proposal
    // passes unchanged.
    if (window_ && window_->panelSizeLimits()) return window_->panelSizeLimits()->clamp(proposed);
    return proposed;
}

void ApplicationDelegate::windowDidResize() {
    if (!window_) return;
    // Limits are enforced before saving, so the stored frame is the corrected one. No screen area
    // is passed here, in contrast to refreshLimits().
    window_->enforceSizeLimits(std::nullopt);
    saveFrame();
}

void ApplicationDelegate::windowDidChangeScreen() {
    if (!window_) return;
    // The limits depend on the screen, so they are recomputed for the new one before the window is
    // held to them.
    applySizeLimits(window_->currentScreen());
    window_->enforceSizeLimits(std::nullopt);
}

}  // namespace peakwell
