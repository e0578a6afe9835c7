#pragma once

#include <memory>
#include <string>

#include "core/connection/connection_settings_window.hpp"

class QStyle;

namespace peakwell {
class ConnectionSettingsController;
}

namespace peakwell::ui {

class ConnectionSettingsWidget;

// The connection settings controller's window on Qt: owns the widget (and
// the style that keeps it dark), sizes it per page, centres it on its
// screen the first time it comes up and leaves it where the user put it
// after that.
class QtConnectionSettingsWindow final : public ConnectionSettingsWindow {
public:
    explicit QtConnectionSettingsWindow(ConnectionSettingsController& controller);
    ~QtConnectionSettingsWindow() override;
    QtConnectionSettingsWindow(const QtConnectionSettingsWindow&) = delete;
    QtConnectionSettingsWindow& operator=(const QtConnectionSettingsWindow&) = delete;

    // For ConnectionSettingsController::Environment::makeWindow.
    static std::unique_ptr<ConnectionSettingsWindow> make(ConnectionSettingsController& controller);

    ConnectionSettingsWidget& widget() const { return *widget_; }

    // ConnectionSettingsWindow
    bool isVisible() const override;
    void setTitle(const std::string& title) override;
    void setContentSize(Size size) override;
    void bringToFront() override;
    void hide() override;

private:
    void centreOnScreen();

    // Declared first: drawn with until the widget is gone.
    std::unique_ptr<QStyle> style_;
    std::unique_ptr<ConnectionSettingsWidget> widget_;
    bool placed_ = false;
};

}  // namespace peakwell::ui
