#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/geometry.hpp"
#include "core/platform/settings_keys.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/display_screen.hpp"
#include "core/shell/meter_window_delegate.hpp"
#include "core/shell/resize_edges.hpp"
#include "core/shell/size_limits.hpp"
#include "core/shell/window_drag.hpp"
#include "core/shell/window_event.hpp"
#include "core/shell/window_surface.hpp"

namespace peakwell {

// The rules of the borderless meter window: it moves when dragged anywhere
// outside the panel's controls, resizes from its four edge zones, keeps its
// size inside the limits the application computes, switches between the
// user's own frame and a horizontal maximum on a double click, routes the
// context-menu gesture and answers two shortcuts.
//
// The toolkit window is the `surface`; this class decides, the surface
// carries out. Main thread only.
class MeterWindow {
public:
    static constexpr const char* configuredFrameKey = settings_keys::meterWindowConfiguredFrame.key;
    static constexpr const char* configuredSizeKey = settings_keys::meterWindowConfiguredSize.key;
    static constexpr const char* horizontalMaximumKey = settings_keys::meterWindowUsesHorizontalMaximum.key;

    // Edge zones of the hit test (points).
    static constexpr double leftZone = 6;
    static constexpr double rightZone = 14;
    static constexpr double bottomZone = 14;
    static constexpr double topZone = 6;

    // Both must outlive the window.
    MeterWindow(WindowSurface& surface, SettingsStore& defaults);
    MeterWindow(const MeterWindow&) = delete;
    MeterWindow& operator=(const MeterWindow&) = delete;

    // ---- Hooks set by the application ----
    // The panel's interactive controls in content coordinates (top-left
    // origin, y down).
    std::function<std::vector<Rect>()> controlFrames = [] { return std::vector<Rect>{}; };
    // Shows the context popover for a right click (or control-click).
    std::function<void(const WindowEvent&)> showViewerContextMenu;
    // Recomputes the limits for a screen before the window moves there.
    std::function<void(const DisplayScreen&)> prepareForScreen;
    // Ends the program (the quit shortcut).
    std::function<void()> terminateApplication;
    // Receives the frame and screen notifications; none until attached.
    MeterWindowDelegate* delegate = nullptr;

    WindowSurface& surface() const { return surface_; }
    SettingsStore& defaults() const { return defaults_; }

    // ---- Size limits ----
    const std::optional<SizeLimits>& panelSizeLimits() const { return panelSizeLimits_; }
    // Installs new limits and the platform's minimum and maximum sizes, in
    // an order that never lets the minimum exceed the maximum.
    void setSizeLimits(const SizeLimits& limits);
    Size clampedSize(Size size) const;
    // The size to show for a requested size, honouring horizontal-maximum mode.
    Size displaySize(Size size) const;
    std::optional<Rect> configuredFrame() const;
    std::optional<Size> legacyConfiguredSize() const;
    // Brings the frame's size to the limits; outside a gesture, keeps the
    // window inside `visibleFrame` when one is given.
    void enforceSizeLimits(std::optional<Rect> visibleFrame);
    // Double click on the background: user frame ↔ horizontal maximum.
    void togglePanelSize();
    // Every frame the program gives the window goes through here, so that a
    // size the window system chose on its own (a window manager's resize, a
    // compositor's edge drag, a tiling layout) is told apart from the
    // program's own.
    void setFrame(const Rect& frame, bool display);

    // ---- Screens ----
    // The screen showing most of `rect` (a later screen wins only with a
    // strictly larger area); none when no screen intersects it.
    static std::optional<DisplayScreen> screen(const std::vector<DisplayScreen>& screens, const Rect& rect);
    std::optional<DisplayScreen> screenOverlapping(const Rect& rect) const { return screen(surface_.screens(), rect); }
    // `rect` moved, size unchanged, to lie inside `visible` where it can.
    static Rect constrainOrigin(const Rect& rect, const Rect& visible);
    // The window's screen, else the main screen.
    std::optional<DisplayScreen> currentScreen() const;

    // ---- Gestures and events ----
    // The edges a mouse-down at `location` (window coordinates, bottom-left
    // origin) grabs in a window of `size`.
    static ResizeEdges hitEdges(Point location, Size size);
    // What a left mouse-down at `location` (window coordinates, bottom-left
    // origin) starts: nothing when it lands on one of the panel's controls,
    // else the edges it resizes (none: it moves the window). The one hit
    // test for the window's own gestures and those the compositor runs.
    std::optional<ResizeEdges> gestureAt(Point location) const;
    const std::optional<WindowDrag>& windowDrag() const { return windowDrag_; }
    void dragWindow(const WindowDrag& drag, Point pointer);
    EventRoute sendEvent(const WindowEvent& event);

    // ---- Notifications from the toolkit, passed to the delegate ----
    void didMove();
    void willClose();
    Size willResize(Size proposed);
    // The window's size changed: the toolkit reports every change once the
    // window is shown, the very first one included.
    void didResize();
    void didChangeScreen();
    // The window lost the keyboard focus, or was hidden: the releases of
    // keys held now go elsewhere, so no shortcut may wait for them.
    void didLoseFocus();
    void didHide();

private:
    // Whether a resize is one the window system made on its own (the
    // user's); such a resize ends the horizontal-maximum mode.
    bool adoptWindowSystemResize();
    // Remembers a size the program asked for, so that its report is not
    // taken for the user's; the oldest beyond `requestedSizesKept` go.
    void expectSize(Size size);
    // Forgets the shortcut waiting for its keys' release.
    void dropPendingShortcut();

    // How many requested sizes may still be on their way back from the
    // window system; its reports arrive late and in order.
    static constexpr std::size_t requestedSizesKept = 8;

    WindowSurface& surface_;
    SettingsStore& defaults_;
    std::optional<SizeLimits> panelSizeLimits_;
    std::optional<WindowDrag> windowDrag_;
    // The shortcut ("w" or "q") whose keys are down: it acts once its key
    // and every modifier are let go, in either order. Acting on the press
    // would take the window (and with it the keyboard focus) away while the
    // keys are still down: their release then reaches another window, and a
    // tool that sends each key event to the window that has the focus leaves
    // them held in the display server, repeating the shortcut into the
    // window each time it comes back. Any other key pressed meanwhile, a
    // lost focus or a hidden window drops it: only the user's own Ctrl+Q
    // (or Ctrl+W), let go here, acts.
    std::string pendingShortcut_;
    // Whether the shortcut's own key is up again.
    bool shortcutKeyUp_ = false;
    // Sizes the program asked for whose report may still come, oldest first.
    std::deque<Size> requestedSizes_;
    // The size the window had at its last report.
    std::optional<Size> reportedSize_;
};

}  // namespace peakwell
