#pragma once

#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "core/shell/menu_bar_controller.hpp"
#include "core/shell/menu_bar_status_button.hpp"
#include "core/shell/viewer_opacity_control.hpp"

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
// (these trays do not tint template images) on a plate that keeps it
// readable on a panel of the other shade.
//
// Two kinds of tray: an XEmbed tray (X11) holds the item's own window, so
// its size is known and the menu is the program's own. A StatusNotifierItem
// host (KDE, GNOME's AppIndicator, waybar, swaybar; every Wayland desktop)
// reads the item over D-Bus: it picks among the image sizes offered, and
// draws the menu itself from the exported rows, where a widget cannot
// travel, so there the opacity is offered as rows.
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
    // Whether a tray shows the item now (a panel may come and go).
    bool isShown() const;
    // Whether the menu is exported over D-Bus to a StatusNotifierItem host.
    bool exportsMenu() const { return exportsMenu_; }

    // MenuBarStatusButton
    double height() const override;
    double statusBarThickness() const override;
    std::optional<double> backingScale() const override;
    MenuBarAppearance appearance() const override;
    // The tray's own size where it tells it (an XEmbed tray), else every
    // size hosts draw at.
    std::vector<int> imagePixels() const override;
    bool imagesTravelToHost() const override { return exportsMenu_; }
    void showIcon() override;
    void showMeterRow(const MenuBarMeterRow& row, const TrayMeterIcon::Picture& picture) override;

    // The square icon size, in points, that the tray gives its items.
    QSize iconSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void buildMenu();
    void addOpacityRows(QMenu* submenu);
    void refreshMenu();
    // Checks, once a second, what the images are drawn for and the tooltip.
    void watchLook();
    void refreshToolTip();
    // Hands the images of `picture`, drawn at `sizes`, to the tray; a
    // template is tinted by a Mac's menu bar.
    void showPicture(const std::vector<int>& sizes, const TrayMeterIcon::Picture& picture, bool isTemplate = false);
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
    ViewerOpacityControl opacity_;
    bool exportsMenu_ = false;
    std::map<int, QAction*> opacityRows_;
    QTimer* lookTimer_ = nullptr;
    // What the images were last drawn for: checked against the tray's size,
    // the scale and the text colour once a second.
    std::tuple<QSize, double, QRgb> look_;
    std::shared_ptr<MenuBarController> controller_;
};

}  // namespace peakwell::ui
