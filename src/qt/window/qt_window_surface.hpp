#pragma once

#include <QRect>
#include <optional>

#include "core/shell/meter_window_host.hpp"
#include "core/shell/window_surface.hpp"

class QWidget;

namespace peakwell::ui {

// A top-level Qt widget as the window rules' surface and the application's
// window host. Converts frames between the rules' coordinates and Qt's,
// and keeps the exact (fractional) frame the rules set for as long as the
// widget shows the whole-pixel geometry it was rounded to.
class QtWindowSurface final : public WindowSurface, public MeterWindowHost {
public:
    explicit QtWindowSurface(QWidget& widget) : widget_(widget) {}

    // Called when the window is hidden by the surface (the rules' close).
    std::function<void()> willClose;

    // WindowSurface
    Rect frame() const override;
    void setFrame(const Rect& frame, bool display) override;
    void setFrameOrigin(Point origin) override;
    void setMinimumSize(Size size) override;
    void setMaximumSize(Size size) override;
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
    QRect currentGeometry() const;

    QWidget& widget_;
    Size maximumSize_{16777215, 16777215};
    std::optional<Rect> exactFrame_;
    QRect exactGeometry_;
};

}  // namespace peakwell::ui
