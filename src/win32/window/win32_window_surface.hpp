#pragma once

#include "win32/platform/windows_api.hpp"

#include <functional>
#include <optional>

#include "core/shell/meter_window_host.hpp"
#include "core/shell/window_surface.hpp"

namespace peakwell::win32 {

// A top-level window as the window rules' surface and the application's
// window host. Converts frames between the rules' coordinates and Windows'
// (ScreenCoordinates), keeps the exact frame the rules set for as long as
// the window shows the whole-pixel rectangle it was rounded to, and holds
// the minimum and maximum sizes the window answers WM_GETMINMAXINFO with.
class Win32WindowSurface final : public WindowSurface, public MeterWindowHost {
public:
    explicit Win32WindowSurface(HWND window) : window_(window) {}

    // Called when the surface hides the window (the rules' close).
    std::function<void()> willClose;
    // Applies a new opacity (0 to 255): the window's pixels carry it.
    std::function<void(BYTE alpha)> applyOpacity;

    // The tracking sizes for WM_GETMINMAXINFO, in pixels at the window's scale.
    void fillTrackingSizes(MINMAXINFO& info) const;

    // WindowSurface
    Rect frame() const override;
    void setFrame(const Rect& frame, bool display) override;
    void setFrameOrigin(Point origin) override;
    void setMinimumSize(Size size) override { minimumSize_ = size; }
    void setMaximumSize(Size size) override { maximumSize_ = size; }
    Size maximumSize() const override { return maximumSize_; }
    bool isActive() const override;
    void activate() override;
    void close() override;
    std::optional<DisplayScreen> screen() const override;
    std::optional<DisplayScreen> mainScreen() const override;
    std::vector<DisplayScreen> screens() const override;

    // MeterWindowHost
    void setStaysOnTop(bool onTop) override;
    void setOpacity(double opacity) override;
    void showInFront() override;
    bool isVisible() const override;

private:
    HWND window_;
    Size minimumSize_{0, 0};
    Size maximumSize_{16777215, 16777215};
    std::optional<Rect> exactFrame_;
    RECT exactPixels_{};
};

}  // namespace peakwell::win32
