/*
 * Carries out the rules' and the host's requests on one window handle. Sizes and frames come in as
 * points and are converted at the window's current scale on each call, so nothing here has to be
 * refreshed when the DPI changes. `setFrame` remembers the exact frame beside its rounded pixels,
 * and `frame` gives it back while the window still has those pixels. Opacity and the notice of
 * closing go out through callbacks, which are skipped while unset.
 */
#include "win32/window/win32_window_surface.hpp"

#include <algorithm>
#include <cmath>

#include "win32/window/screen_coordinates.hpp"

namespace peakwell::win32 {
namespace {

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rounds up so a minimum is never undercut by a fraction, and caps the value so that the cast fits
// a LONG.
LONG pixels(double points, double scale) {
    return static_cast<LONG>(std::clamp(std::ceil(points * scale), 0.0, 1.0e7));
}

}  // namespace

// The minimum rounds up and the maximum down, so equal limits can cross: 100.5 points at scale
// 1.25 are 125.625 pixels, giving 126 and 125, and the maximum is then raised to 126.
void Win32WindowSurface::fillTrackingSizes(MINMAXINFO& info) const {
    const double scale = ScreenCoordinates::of(window_).scale();
    info.ptMinTrackSize = {pixels(minimumSize_.width, scale), pixels(minimumSize_.height, scale)};
    // Never below the minimum: Windows would take the smaller one.
    info.ptMaxTrackSize = {
        std::max(info.ptMinTrackSize.x, static_cast<LONG>(std::floor(std::min(maximumSize_.width * scale, 1.0e7)))),
        std::max(info.ptMinTrackSize.y, static_cast<LONG>(std::floor(std::min(maximumSize_.height * scale, 1.0e7))))};
}

Rect Win32WindowSurface::frame() const {
    RECT pixels{};
    GetWindowRect(window_, &pixels);
    // Converting back from pixels would lose fractions: at scale 1.5, an edge at 101 points rounds
    // to 152 pixels, which reads back as 101.33. Once the window is moved or resized to other
    // pixels, the converted rectangle counts instead.
    if (exactFrame_ && pixels == exactPixels_) return *exactFrame_;
    return ScreenCoordinates::of(window_).toCore(pixels);
}

void Win32WindowSurface::setFrame(const Rect& frame, bool display) {
    const RECT pixels = ScreenCoordinates::of(window_).toPixels(frame);
    // Stored before SetWindowPos, which sends its messages to the window before it returns; a
    // handler that asks for `frame` then already gets the new exact one.
    exactFrame_ = frame;
    exactPixels_ = pixels;
    SetWindowPos(window_, nullptr, pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (display) UpdateWindow(window_);
}

void Win32WindowSurface::setFrameOrigin(Point origin) {
    // The size comes from `frame`, so repeated moves keep an exact size instead of rounding it
    // again each time.
    const Rect current = frame();
    setFrame({origin.x, origin.y, current.width, current.height}, false);
}

// GetActiveWindow knows only the calling thread's windows, so this must be asked on the window's
// own thread.
bool Win32WindowSurface::isActive() const { return GetActiveWindow() == window_; }

void Win32WindowSurface::activate() { SetForegroundWindow(window_); }

void Win32WindowSurface::close() {
    // A hidden window returns here, so `willClose` isn't called again for it. The window is
    // hidden, not destroyed, and can be shown again; `willClose` runs while it is still visible.
    if (!IsWindowVisible(window_)) return;
    if (willClose) willClose();
    ShowWindow(window_, SW_HIDE);
}

std::optional<DisplayScreen> Win32WindowSurface::screen() const {
    // A window outside all monitors has no screen, rather than the nearest one.
    const HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
    if (monitor == nullptr) return std::nullopt;
    return ScreenCoordinates::of(window_).screen(monitor);
}

std::optional<DisplayScreen> Win32WindowSurface::mainScreen() const {
    return ScreenCoordinates::of(window_).screen(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::vector<DisplayScreen> Win32WindowSurface::screens() const { return ScreenCoordinates::of(window_).screens(); }

void Win32WindowSurface::setStaysOnTop(bool onTop) {
    SetWindowPos(window_, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32WindowSurface::setOpacity(double opacity) {
    // Opacity outside 0 to 1 is clamped before it is scaled to a byte: 0.5 gives 127.5, rounded to
    // 128.
    if (applyOpacity) applyOpacity(static_cast<BYTE>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)));
}

void Win32WindowSurface::showInFront() {
    ShowWindow(window_, SW_SHOW);
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
}

bool Win32WindowSurface::isVisible() const { return IsWindowVisible(window_) != FALSE; }

}  // namespace peakwell::win32
