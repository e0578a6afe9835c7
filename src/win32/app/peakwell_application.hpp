#pragma once

// First: see windows_api.hpp.
#include "win32/platform/windows_api.hpp"

#include <functional>
#include <memory>

#include "core/platform/settings_store.hpp"
#include "core/platform/termination_signals.hpp"
#include "core/shell/application_delegate.hpp"
#include "core/shell/launch_options.hpp"
#include "core/shell/meter_window.hpp"
#include "win32/paint/gdiplus_fonts.hpp"
#include "win32/platform/win32_main_loop.hpp"
#include "win32/window/meter_panel_view.hpp"
#include "win32/window/meter_window_view.hpp"

namespace peakwell::win32 {

// The program on Windows: the core's application delegate with the meter
// window, wired as on every desktop. The tray icon and the menus plug in
// through the hooks below, set before launch():
//
//   createStatusItem       creates the tray icon when the delegate asks for
//                          it (its callbacks: delegate().menuBarCallbacks()).
//   showViewerContextMenu  opens the window's menu for a right click or the
//                          menu key (the event's location is in window
//                          coordinates, bottom-left origin, points).
//   isStatusItemShown      whether the tray shows the icon now.
//   screensChanged         screens changed (the tray icon's size may follow).
class PeakwellApplication {
public:
    PeakwellApplication(Win32MainLoop& loop, const LaunchOptions& options);
    ~PeakwellApplication();
    PeakwellApplication(const PeakwellApplication&) = delete;
    PeakwellApplication& operator=(const PeakwellApplication&) = delete;

    std::function<void()> createStatusItem;
    std::function<void(const WindowEvent&)> showViewerContextMenu;
    std::function<bool()> isStatusItemShown;
    std::function<void()> screensChanged;

    Win32MainLoop& loop() { return loop_; }
    SettingsStore& defaults() { return defaults_; }
    const GdiplusFonts& fonts() const { return fonts_; }
    ApplicationDelegate& delegate() { return *delegate_; }
    MeterWindowView& window() { return *windowView_; }

    // Creates the window and starts the delegate; the window shows.
    void launch();
    // What a quit saves (sharing stops, the frame is kept); once.
    void terminate();
    // Ends the message loop; terminate() runs on the way out.
    static void endProgram();

private:
    Win32MainLoop& loop_;
    LaunchOptions options_;
    SettingsStore defaults_;
    GdiplusFonts fonts_;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::unique_ptr<MeterWindowView> windowView_;
    std::unique_ptr<MeterPanelView> panel_;
    std::unique_ptr<MeterWindow> window_;
    std::unique_ptr<TerminationSignals> signals_;
    bool terminated_ = false;
};

}  // namespace peakwell::win32
