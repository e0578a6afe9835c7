#pragma once

#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <map>
#include <memory>

#include "core/shell/menu_bar_controller.hpp"
#include "core/shell/menu_bar_status_button.hpp"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace peakwell::ui {

class FontCatalog;

// The program's item in the desktop's system tray: the static icon or the
// live mini meters, and the program's menu. Owns the tray icon, its menu
// and their updates; the rules (icon or meters, throttle, item states) are
// the menu-bar controller's.
//
// Linux trays show icons square and scale whatever they are given, so the
// live meters are drawn for the square size the tray offers, on whole
// pixels (TrayMeterIcon), and the icon is drawn in the tray's text colour
// (these trays do not tint template images).
class TrayItem final : public QObject, public MenuBarStatusButton {
    Q_OBJECT

public:
    // Creates the controller once a tray is there: at once, or after
    // retrying for a while; without any tray the program runs on and says
    // so once on standard error.
    TrayItem(MainLoop& loop, MeterModel& model, std::shared_ptr<MeterFeed> feed, SettingsStore& defaults,
             const FontCatalog& fonts, MenuBarController::Callbacks callbacks, QObject* parent = nullptr);
    ~TrayItem() override;

    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    QMenu* menu() const { return menu_; }
    const std::shared_ptr<MenuBarController>& controller() const { return controller_; }
    // The image last handed to the tray (for tests and diagnostics).
    const QImage& image() const { return image_; }

    void screenParametersDidChange();

    // MenuBarStatusButton
    double height() const override;
    double statusBarThickness() const override;
    std::optional<double> backingScale() const override;
    MenuBarAppearance appearance() const override;
    void showIcon() override;
    void showMeterRow(const MenuBarMeterRow& row) override;

    // The square icon size, in points, that the tray gives its items.
    QSize iconSize() const;

private:
    void start();
    void buildMenu();
    void refreshMenu();
    void setImage(QImage image);
    // The icon's place in the tray, asked of the display server at most
    // once a second: each question is a round trip, and the live meters
    // need the size on every update.
    QRect trayGeometry() const;

    MainLoop& loop_;
    MeterModel& model_;
    SettingsStore& defaults_;
    std::shared_ptr<MeterFeed> feed_;
    const FontCatalog& fonts_;
    MenuBarController::Callbacks callbacks_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* menu_ = nullptr;
    std::map<MenuBarMenu::Item, QAction*> actions_;
    QTimer* retry_ = nullptr;
    int retriesLeft_ = 0;
    QImage image_;
    mutable QRect trayGeometry_;
    mutable QElapsedTimer trayGeometryAge_;
    // The fills of the live meters shown now: levels that differ only
    // within a pixel draw the same icon, which is then not handed over again.
    std::optional<std::vector<FillRect>> shownFills_;
    std::shared_ptr<MenuBarController> controller_;
};

}  // namespace peakwell::ui
