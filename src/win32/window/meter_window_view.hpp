#pragma once

#include "win32/platform/windows_api.hpp"

#include <functional>
#include <memory>
#include <optional>

#include "core/platform/geometry.hpp"
#include "core/shell/window_event.hpp"
#include "win32/window/layered_canvas.hpp"
#include "win32/window/win32_window_surface.hpp"

namespace peakwell {
class MeterWindow;
}

namespace peakwell::win32 {

class MeterPanelView;

// The meter window as Windows sees it: a borderless popup (WS_POPUP) with no
// taskbar button (a tool window), layered for its opacity, topmost while
// pinned. Windows runs its moves and resizes: WM_NCHITTEST answers from the
// rules' hit test (a caption where a drag moves the window, the edges where
// it resizes), so Windows' own snapping applies, and the rules hear of the
// gesture's start and end as a press and a release. The window's pixels
// are its own (LayeredCanvas): transparent outside the panel's rounded
// corners, at the window's opacity; painting covers only what the panel
// asked to repaint, and only that part is handed to the system.
class MeterWindowView {
public:
    // The window is created hidden at `size` points on the primary screen.
    explicit MeterWindowView(Size size);
    ~MeterWindowView();
    MeterWindowView(const MeterWindowView&) = delete;
    MeterWindowView& operator=(const MeterWindowView&) = delete;

    HWND handle() const { return window_; }
    Win32WindowSurface& surface() { return *surface_; }

    // The rules this window follows and its content; both must outlive the
    // window's messages (set once, right after construction).
    void attach(MeterWindow& rules, MeterPanelView& content);

    // The panel's part (points) painted again, or all of it.
    void invalidate(const std::optional<Rect>& part);

    // Ctrl+, asks for the connection settings.
    std::function<void()> settingsRequested;
    // Screens were added, removed, rearranged or changed their scale.
    std::function<void()> screensChanged;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // A press at a screen point as the rules' event; sent, and true when handled.
    bool sendMouse(WindowEvent::Type type, POINT screenPoint, int clickCount);
    bool sendKey(UINT message, WPARAM key);
    LRESULT hitTest(POINT screenPoint);
    // Adds to what the next paint covers, and asks for that paint.
    void addDirty(const RECT& pixels);
    void paint();
    void reportFrame();
    double scale() const;
    Size contentSize() const;

    HWND window_ = nullptr;
    std::unique_ptr<Win32WindowSurface> surface_;
    MeterWindow* rules_ = nullptr;
    MeterPanelView* content_ = nullptr;
    std::optional<Rect> knownFrame_;
    // The window's pixels, kept between paints.
    LayeredCanvas canvas_;
    // What the next paint covers (pixels), and whether it was asked for.
    RECT dirty_{};
    bool paintPosted_ = false;
};

}  // namespace peakwell::win32
