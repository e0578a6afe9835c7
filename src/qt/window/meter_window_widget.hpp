#pragma once

#include <QWidget>
#include <optional>

#include "core/platform/geometry.hpp"
#include "core/shell/window_event.hpp"
#include "qt/window/qt_window_surface.hpp"

namespace peakwell {
class MeterWindow;
}

namespace peakwell::ui {

// The meter window as the desktop sees it: a frameless tool window (no
// taskbar entry) with a translucent background whose only content is the
// meter panel. Every mouse event of the content and every key event reaches
// the window rules first, converted once into their coordinates; what the
// rules pass on goes to the content's controls as usual.
class MeterWindowWidget final : public QWidget {
    Q_OBJECT

public:
    explicit MeterWindowWidget(QWidget* parent = nullptr);
    ~MeterWindowWidget() override;

    QtWindowSurface& surface() { return surface_; }

    // The rules this window follows and its content; both must outlive the
    // widget's events (set once, right after construction).
    void attach(MeterWindow& rules, QWidget& content);

    // The rules' event for a Qt event, in window coordinates (bottom-left
    // origin, y up) of a window whose frame is `frame`.
    static std::optional<WindowEvent> windowEvent(const QEvent& event, const Rect& frame);

signals:
    // The main menu's "Connection Settings…" shortcut (Ctrl+,), which
    // desktops without a global menu bar still offer in this window.
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Hiding ends a shortcut in progress (as losing the focus does).
    void hideEvent(QHideEvent* event) override;

private:
    bool route(QEvent* event);
    bool startSystemGesture(const WindowEvent& event);
    void watchChildren(QObject* object);
    // Tells the rules about a frame that changed since they last heard of it.
    void reportFrame();

    QtWindowSurface surface_;
    MeterWindow* rules_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<Rect> knownFrame_;
    QMetaObject::Connection screenConnection_;
};

}  // namespace peakwell::ui
