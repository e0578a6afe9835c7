/*
 * Builds the core's delegate, then the Windows view, panel and window around it, and connects
 * their callbacks. The constructor makes only the delegate; launch creates the window parts and
 * starts it. Quit requests merely end the message loop, and the saving is done by terminate, which
 * the owner calls.
 */
#include "win32/app/peakwell_application.hpp"

#include "core/meters/meter_text_widths.hpp"
#include "win32/settings/connection_settings_environment.hpp"
#include "win32/settings/win32_connection_settings_window.hpp"

namespace peakwell::win32 {

PeakwellApplication::PeakwellApplication(Win32MainLoop& loop, const LaunchOptions& options)
    : loop_(loop), options_(options), defaults_(SettingsStore::standardLocation()) {
    ApplicationDelegate::Services services;
    services.settingsEnvironment = connectionSettingsEnvironment();
    delegate_ = ApplicationDelegate::create(loop_, defaults_, MeterTextWidths::measure(fonts_), std::move(services));
    // The connection window takes Tab, Return and Escape as a dialog box does.
    loop_.setMessageFilter([](MSG& message) { return Win32ConnectionSettingsWindow::handlesDialogMessage(message); });
}

PeakwellApplication::~PeakwellApplication() {
    // The window's rules go before the window whose surface they use.
    delegate_->releaseWindow();
    // The reverse of their creation in launch: the window uses the view's surface, and the panel's
    // callback uses the view.
    window_.reset();
    panel_.reset();
    windowView_.reset();
}

void PeakwellApplication::launch() {
    windowView_ = std::make_unique<MeterWindowView>(ApplicationDelegate::initialWindowSize);
    panel_ =
        std::make_unique<MeterPanelView>(loop_, delegate_->model(), *delegate_->feed(), fonts_,
                                         [this](const std::optional<Rect>& part) { windowView_->invalidate(part); });
    window_ = std::make_unique<MeterWindow>(windowView_->surface(), defaults_);
    windowView_->attach(*window_, *panel_);
    window_->terminateApplication = [] { endProgram(); };
    delegate_->showViewerContextMenu = [this](const WindowEvent& event) {
        // The hook is looked up at each event, so one left unset is simply skipped.
        if (showViewerContextMenu) showViewerContextMenu(event);
    };
    delegate_->isStatusItemShown = [this] { return isStatusItemShown && isStatusItemShown(); };
    windowView_->settingsRequested = [this] { delegate_->connectionSettings().showSettings(); };
    windowView_->screensChanged = [this] {
        delegate_->screenParametersDidChange();
        if (screensChanged) screensChanged();
    };
    delegate_->launch(*window_, windowView_->surface(), [this] {
        if (createStatusItem) createStatusItem();
    });
    signals_ = std::make_unique<TerminationSignals>(loop_, [](int) { endProgram(); });
}

void PeakwellApplication::terminate() {
    // Later calls return here, so the delegate is terminated once.
    if (terminated_) return;
    terminated_ = true;
    delegate_->terminate();
}

// Static, so the window's and the signals' callbacks need no pointer to this object.
void PeakwellApplication::endProgram() { Win32MainLoop::quit(0); }

}  // namespace peakwell::win32
