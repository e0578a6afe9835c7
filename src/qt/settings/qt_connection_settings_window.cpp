#include "qt/settings/qt_connection_settings_window.hpp"

#include <QRect>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <cmath>

#include "qt/settings/connection_settings_widget.hpp"
#include "qt/settings/dark_window_style.hpp"

namespace peakwell::ui {

QtConnectionSettingsWindow::QtConnectionSettingsWindow(ConnectionSettingsController& controller)
    : style_(std::make_unique<DarkWindowStyle>()),
      widget_(std::make_unique<ConnectionSettingsWidget>(controller, style_.get())) {}

QtConnectionSettingsWindow::~QtConnectionSettingsWindow() = default;

std::unique_ptr<ConnectionSettingsWindow> QtConnectionSettingsWindow::make(ConnectionSettingsController& controller) {
    return std::make_unique<QtConnectionSettingsWindow>(controller);
}

bool QtConnectionSettingsWindow::isVisible() const { return widget_->isVisible(); }

void QtConnectionSettingsWindow::setTitle(const std::string& title) {
    widget_->setWindowTitle(QString::fromStdString(title));
}

void QtConnectionSettingsWindow::setContentSize(Size size) {
    // Fixed: the window cannot be resized, only the page changes its size.
    widget_->setFixedSize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
}

void QtConnectionSettingsWindow::bringToFront() {
    // The page the controller has just chosen, before the window shows it.
    widget_->refresh();
    const bool first = !placed_;
    // Placed before it maps so it does not jump; again once the window
    // frame is known, so the whole window sits in the middle.
    if (first) centreOnScreen();
    widget_->show();
    if (first) centreOnScreen();
    placed_ = true;
    widget_->raise();
    widget_->activateWindow();
}

void QtConnectionSettingsWindow::hide() { widget_->hide(); }

void QtConnectionSettingsWindow::centreOnScreen() {
    const QScreen* screen = widget_->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QSize frame = widget_->frameGeometry().size();
    widget_->move(available.x() + (available.width() - frame.width()) / 2,
                  available.y() + (available.height() - frame.height()) / 2);
}

}  // namespace peakwell::ui
