#include "qt/window/qt_window_surface.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "qt/window/screen_coordinates.hpp"

namespace peakwell::ui {
namespace {

constexpr int qtSizeLimit = 16777215;  // QWIDGETSIZE_MAX

int ceilToInt(double value) { return static_cast<int>(std::clamp(std::ceil(value), 0.0, double(qtSizeLimit))); }
int floorToInt(double value) { return static_cast<int>(std::clamp(std::floor(value), 0.0, double(qtSizeLimit))); }

}  // namespace

QRect QtWindowSurface::currentGeometry() const {
    // A shown window's handle knows a new geometry as soon as it is asked
    // for, the widget only once the window system confirms it; a hidden
    // widget keeps its geometry to itself until it is shown.
    if (const QWindow* window = widget_.windowHandle(); window && widget_.isVisible()) return window->geometry();
    return widget_.geometry();
}

Rect QtWindowSurface::frame() const {
    const QRect geometry = currentGeometry();
    if (exactFrame_ && geometry == exactGeometry_) return *exactFrame_;
    return ScreenCoordinates::current().toCore(QRectF(geometry));
}

void QtWindowSurface::setFrame(const Rect& frame, bool /*display: Qt repaints on its own schedule*/) {
    const QRect geometry = ScreenCoordinates::rounded(ScreenCoordinates::current().toQt(frame));
    exactFrame_ = frame;
    exactGeometry_ = geometry;
    widget_.setGeometry(geometry);
}

void QtWindowSurface::setFrameOrigin(Point origin) {
    const Rect current = frame();
    setFrame({origin.x, origin.y, current.width, current.height}, false);
}

void QtWindowSurface::setMinimumSize(Size size) {
    widget_.setMinimumSize(ceilToInt(size.width), ceilToInt(size.height));
}

void QtWindowSurface::setMaximumSize(Size size) {
    maximumSize_ = size;
    // Never below the minimum already in force: Qt would move the minimum.
    const QSize minimum = widget_.minimumSize();
    widget_.setMaximumSize(std::max(floorToInt(size.width), std::min(minimum.width(), ceilToInt(size.width))),
                           std::max(floorToInt(size.height), std::min(minimum.height(), ceilToInt(size.height))));
}

bool QtWindowSurface::isActive() const { return widget_.isActiveWindow(); }

void QtWindowSurface::activate() { widget_.activateWindow(); }

void QtWindowSurface::close() {
    if (!widget_.isVisible()) return;
    if (willClose) willClose();
    widget_.hide();
}

std::optional<DisplayScreen> QtWindowSurface::screen() const {
    const QScreen* screen = widget_.screen();
    if (!screen) return std::nullopt;
    return ScreenCoordinates::current().screen(*screen);
}

std::optional<DisplayScreen> QtWindowSurface::mainScreen() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    return ScreenCoordinates::current().screen(*primary);
}

std::vector<DisplayScreen> QtWindowSurface::screens() const {
    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    std::vector<DisplayScreen> result;
    for (const QScreen* screen : QGuiApplication::screens()) result.push_back(coordinates.screen(*screen));
    return result;
}

void QtWindowSurface::setStaysOnTop(bool onTop) {
    // Changing the flag on the window handle keeps a shown window shown.
    if (QWindow* window = widget_.windowHandle()) {
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
    } else {
        widget_.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

void QtWindowSurface::setOpacity(double opacity) { widget_.setWindowOpacity(opacity); }

void QtWindowSurface::showInFront() {
    widget_.show();
    widget_.raise();
    widget_.activateWindow();
}

bool QtWindowSurface::isVisible() const { return widget_.isVisible(); }

}  // namespace peakwell::ui
