#pragma once

#include <QWidget>

#include "qt/platform/font_catalog.hpp"

class QStackedWidget;
class QStyle;

namespace peakwell {
class ConnectionSettingsController;
}

namespace peakwell::ui {

class ChangeSignal;
class ConnectionHelpPage;
class ConnectionSettingsPage;

// The connection settings and help window itself: a titled, closable top-level
// window above normal windows, dark whatever the desktop's theme, showing the
// controller's current page and following its state. Closing it only hides
// it, like "Done". Return presses the current page's default button while it
// is enabled, from anywhere in the window that does not use Return itself.
class ConnectionSettingsWidget final : public QWidget {
    Q_OBJECT

public:
    // `style`, when given, draws the window and every widget in it and must
    // outlive them; it keeps the dark palette from being overridden by a
    // desktop style.
    explicit ConnectionSettingsWidget(ConnectionSettingsController& controller, QStyle* style = nullptr);
    ~ConnectionSettingsWidget() override;

    // Shows the controller's page and state now rather than on the next turn.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ConnectionSettingsController& controller_;
    FontCatalog fonts_;
    QStackedWidget* pages_ = nullptr;
    ConnectionHelpPage* helpPage_ = nullptr;
    ConnectionSettingsPage* settingsPage_ = nullptr;
    ChangeSignal* changes_ = nullptr;
};

}  // namespace peakwell::ui
