#include "core/shell/application_delegate.hpp"

#include "core/connection/connection_settings_controller.hpp"
#include "core/shell/meter_window_limits.hpp"
#include "core/shell/saved_window_frame.hpp"

namespace peakwell {

std::shared_ptr<ApplicationDelegate> ApplicationDelegate::create(MainLoop& loop, std::shared_ptr<SettingsStore> defaults,
                                                                 const MeterTextWidths& textWidths,
                                                                 std::shared_ptr<OSCReceiveListener> listener) {
    return std::shared_ptr<ApplicationDelegate>(
        new ApplicationDelegate(loop, std::move(defaults), textWidths, std::move(listener)));
}

// The model, the feed and the monitor, in that order, and nothing else.
ApplicationDelegate::ApplicationDelegate(MainLoop& loop, std::shared_ptr<SettingsStore> defaults,
                                         const MeterTextWidths& textWidths,
                                         std::shared_ptr<OSCReceiveListener> listener)
    : loop_(loop),
      defaults_(std::move(defaults)),
      model_(defaults_, textWidths),
      feed_(std::make_shared<MeterFeed>(loop)),
      oscMonitor_(OSCReceiveMonitor::create(loop, std::move(listener))) {}

ApplicationDelegate::~ApplicationDelegate() {
    observers_.clear();
    if (window_ && window_->delegate == this) window_->delegate = nullptr;
}

ConnectionSettingsController& ApplicationDelegate::connectionSettings() {
    if (!connectionSettings_) {
        std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
        connectionSettings_ = std::make_unique<ConnectionSettingsController>(
            *defaults_, [weak](const ConnectionPreferences& preferences) {
                auto self = weak.lock();
                if (!self) return;
                self->updateOSCChannelCounts();
                self->oscMonitor_->configure(preferences);
            });
    }
    return *connectionSettings_;
}

void ApplicationDelegate::launch(MeterWindow& window, MeterWindowHost& host) {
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
    window_ = &window;
    host_ = &host;
    window.prepareForScreen = [weak](const DisplayScreen& screen) {
        if (auto self = weak.lock()) self->applySizeLimits(screen);
    };

    // Initial limits, then centred on the screen.
    const auto screen = window.currentScreen();
    applySizeLimits(screen);
    window.enforceSizeLimits(screen ? std::optional<Rect>(screen->visibleFrame) : std::nullopt);
    if (screen) {
        const Rect frame = window.surface().frame();
        const Rect& visible = screen->visibleFrame;
        window.surface().setFrame(
            {visible.midX() - frame.width / 2, visible.midY() - frame.height / 2, frame.width, frame.height}, false);
    }

    saved_window_frame::restore(window, *defaults_, [weak](const DisplayScreen& target) {
        if (auto self = weak.lock()) self->applySizeLimits(target);
    });

    // Attached only now: nothing above is saved as the user's frame.
    window.delegate = this;

    subscribeWindow();
    subscribeMonitor();

    const ConnectionPreferences preferences = connectionSettings().preferences().get();
    updateOSCChannelCounts();
    oscMonitor_->configure(preferences);

    host.orderFront();
}

void ApplicationDelegate::subscribeWindow() {
    std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
    observers_.insert(model_.pinned().stream().sink([weak](const bool& pinned) {
        auto self = weak.lock();
        if (self && self->host_) self->host_->setFloating(pinned);
    }));
    observers_.insert(model_.appliedViewerOpacity().stream().sink([weak](const double& opacity) {
        auto self = weak.lock();
        if (self && self->host_) self->host_->setAlphaValue(opacity);
    }));
    // A new device name changes the detail heights: new limits on the next
    // turn, once every subscriber has seen the name.
    observers_.insert(model_.deviceName().stream().dropFirst().removeDuplicates().sink(
        [weak, &loop = loop_](const std::optional<std::string>&) {
            loop.post([weak] {
                if (auto self = weak.lock()) self->refreshLimits();
            });
        }));
    auto selection = Stream<Unit>::merge({model_.selected().stream().dropFirst().signal(),
                                          model_.visibleGroups().stream().dropFirst().signal()});
    observers_.insert(selection.sink([weak, &loop = loop_](const Unit&) {
        loop.post([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->refreshLimits();
            self->updateOSCChannelCounts();
        });
    }));
}

void ApplicationDelegate::subscribeMonitor() {
    std::weak_ptr<ApplicationDelegate> weak = weak_from_this();
    observers_.insert(oscMonitor_->deviceName().stream().removeDuplicates().sink(
        [weak](const std::optional<std::string>& name) {
            if (auto self = weak.lock()) self->model_.setDeviceName(name);
        }));
    observers_.insert(oscMonitor_->readings().stream().sink([weak](const ReadingsMap& readings) {
        if (auto self = weak.lock()) self->feed_->update(readings);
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
    if (window_) saved_window_frame::save(*window_, *defaults_);
}

void ApplicationDelegate::updateOSCChannelCounts() {
    ChannelCounts counts;
    for (const auto group : channel_group::allCases) counts[group] = model_.count(group);
    oscMonitor_->updateChannelCounts(counts);
}

void ApplicationDelegate::terminate() { saveFrame(); }

void ApplicationDelegate::screenParametersDidChange() { refreshLimits(); }

void ApplicationDelegate::showWindow() {
    if (host_) host_->orderFront();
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
    if (window_ && window_->panelSizeLimits()) return window_->panelSizeLimits()->clamp(proposed);
    return proposed;
}

void ApplicationDelegate::windowDidResize() {
    if (!window_) return;
    window_->enforceSizeLimits(std::nullopt);
    saveFrame();
}

void ApplicationDelegate::windowDidChangeScreen() {
    if (!window_) return;
    applySizeLimits(window_->currentScreen());
    window_->enforceSizeLimits(std::nullopt);
}

}  // namespace peakwell
