/*
 * Waits for a system tray, then puts up an icon with a menu and creates the controller that
 * decides what both show. Menu clicks go to the controller, which has this object as its status
 * button. Both drawing methods take a square size from the tray's geometry, paint in device pixels
 * and end in setImage. Check marks and the status text are fetched just before the menu opens.
 * Until a tray is found, the icon, menu and controller pointers stay null.
 */
#include "ui/tray/tray_item.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidgetAction>
#include <cmath>
#include <cstdio>

#include "core/display/tray_meter_icon.hpp"
#include "ui/opacity/viewer_opacity_widget.hpp"
#include "ui/platform/qt_values.hpp"

namespace peakwell::ui {
namespace {

// How long a desktop's tray may take to come up after the program starts.
constexpr int trayRetryMilliseconds = 1000;
constexpr int trayRetries = 30;
// The icon size of the common Linux trays when the tray does not tell.
constexpr int defaultIconSize = 22;
// How long the icon's place in the tray is taken as known.
constexpr qint64 trayGeometryLifetimeMilliseconds = 1000;

// A string_view need not end in a null character, so the length is passed along.
QString title(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TrayItem::TrayItem(MainLoop& loop, MeterModel& model, std::shared_ptr<MeterFeed> feed, SettingsStore& defaults,
                   const FontCatalog& fonts, MenuBarController::Callbacks callbacks, QObject* parent)
    : QObject(parent),
      loop_(loop),
      model_(model),
      defaults_(defaults),
      feed_(std::move(feed)),
      fonts_(fonts),
      callbacks_(std::move(callbacks)) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        start();
        return;
    }
    retriesLeft_ = trayRetries;
    retry_ = new QTimer(this);
    retry_->setInterval(trayRetryMilliseconds);
    // The counter goes from 30 to 0 on the thirtieth failed tick, about 30 seconds in; stopping
    // the timer there means the message is printed once.
    connect(retry_, &QTimer::timeout, this, [this] {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            retry_->stop();
            start();
        } else if (--retriesLeft_ <= 0) {
            retry_->stop();
            std::fputs("peakwell: no system tray found; the meter window and its shortcuts still work\n", stderr);
        }
    });
    retry_->start();
}

// The menu has no parent, and setContextMenu takes no ownership, so it is deleted by hand. The
// tray icon is a child of this object and goes with it.
TrayItem::~TrayItem() {
    controller_.reset();
    if (trayIcon_) trayIcon_->hide();
    delete menu_;
}

void TrayItem::start() {
    trayIcon_ = new QSystemTrayIcon(this);
    trayIcon_->setToolTip(QString::fromStdString(
        MenuBarController::toolTip(QApplication::applicationName().isEmpty()
                                       ? std::nullopt
                                       : std::optional<std::string>(QApplication::applicationName().toStdString()))));
    buildMenu();
    trayIcon_->setContextMenu(menu_);
    // A left click opens the menu as well, as the menu-bar item does.
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            const QRect geometry = trayIcon_->geometry();
            // Some trays do not report where the icon is; the menu then opens at the mouse
            // pointer.
            menu_->popup(geometry.isValid() ? geometry.bottomLeft() : QCursor::pos());
        }
    });
    // The controller gets this object as its button, so the tray icon must exist by now: without
    // it, setImage would only store the picture.
    controller_ = MenuBarController::create(loop_, model_, feed_, defaults_, this, callbacks_);
    trayIcon_->show();
    // The tray tells the icon's size only once the icon is in it.
    QTimer::singleShot(0, this, &TrayItem::screenParametersDidChange);
}

void TrayItem::buildMenu() {
    menu_ = new QMenu();
    for (const auto& entry : MenuBarMenu::entries) {
        using Item = MenuBarMenu::Item;
        if (entry.item == Item::separator) {
            menu_->addSeparator();
            continue;
        }
        if (entry.item == Item::opacity) {
            QMenu* submenu = menu_->addMenu(title(MenuBarMenu::opacitySubmenuTitle));
            auto* host = new QWidgetAction(submenu);
            // The action owns the widget set here, the submenu owns the action, and deleting menu_
            // removes them all.
            host->setDefaultWidget(new ViewerOpacityWidget(model_, fonts_));
            submenu->addAction(host);
            // This action is not checkable, so refreshMenu passes over it.
            actions_[entry.item] = submenu->menuAction();
            continue;
        }
        QAction* action = menu_->addAction(title(entry.title));
        action->setCheckable(entry.checkable);
        action->setEnabled(entry.enabled);
        actions_[entry.item] = action;
        const Item item = entry.item;
        connect(action, &QAction::triggered, this, [this, item] {
            // The menu is built before the controller exists, and the destructor drops the
            // controller before the menu.
            if (!controller_) return;
            switch (item) {
                case Item::viewer: controller_->toggleViewerAction(); break;
                case Item::liveMeters: controller_->toggleLiveMeters(); break;
                case Item::pin: controller_->togglePin(); break;
                case Item::shareMeters: controller_->toggleMeterSharingAction(); break;
                case Item::connectionSettings: controller_->openConnectionSettings(); break;
                case Item::connectionHelp: controller_->openConnectionHelp(); break;
                case Item::quit: controller_->quit(); break;
                default: break;
            }
        });
    }
    // QMenu does not show its actions' tool tips by default; the one set in refreshMenu needs
    // this.
    menu_->setToolTipsVisible(true);
    connect(menu_, &QMenu::aboutToShow, this, &TrayItem::refreshMenu);
}

// Runs on each opening of the menu, so state that changed while it was closed need not be pushed
// to the actions.
void TrayItem::refreshMenu() {
    if (!controller_) return;
    const MenuBarMenu::State state = controller_->menuWillOpen();
    for (const auto& [item, action] : actions_) {
        if (item == MenuBarMenu::Item::status) {
            action->setText(QString::fromStdString(state.statusTitle));
        } else if (action->isCheckable()) {
            action->setChecked(state.isOn(item));
            if (item == MenuBarMenu::Item::shareMeters)
                action->setToolTip(QString::fromStdString(state.shareMetersToolTip));
        }
    }
}

void TrayItem::screenParametersDidChange() {
    // Dropped before the controller is told, so a size it asks for in response comes from the tray
    // and not from the old geometry.
    trayGeometryAge_.invalidate();
    if (controller_) controller_->screenParametersDidChange();
}

QRect TrayItem::trayGeometry() const {
    if (!trayIcon_) return {};
    // An invalid timer means that no usable answer is held; a valid one is reused for 1000
    // milliseconds.
    if (!trayGeometryAge_.isValid() || trayGeometryAge_.hasExpired(trayGeometryLifetimeMilliseconds)) {
        trayGeometry_ = trayIcon_->geometry();
        // Not in the tray yet: asked again next time.
        if (trayGeometry_.isValid()) {
            trayGeometryAge_.start();
        } else {
            trayGeometryAge_.invalidate();
        }
    }
    return trayGeometry_;
}

QSize TrayItem::iconSize() const {
    const QRect geometry = trayGeometry();
    if (geometry.isValid() && geometry.height() > 0) {
        // The shorter side is used so that the square fits: a place of 30 by 24 gives 24 by 24.
        const int side = std::min(geometry.width(), geometry.height());
        return {side, side};
    }
    return {defaultIconSize, defaultIconSize};
}

// Zero means that the tray has not told the icon's place; iconSize uses 22 in that case.
double TrayItem::height() const {
    const QRect geometry = trayGeometry();
    return geometry.isValid() ? geometry.height() : 0;
}

double TrayItem::statusBarThickness() const { return defaultIconSize; }

std::optional<double> TrayItem::backingScale() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->devicePixelRatio();
}

// The tray's text colour: the desktop's window text colour.
MenuBarAppearance TrayItem::appearance() const {
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    return {{text.redF(), text.greenF(), text.blueF(), 1}};
}

void TrayItem::showIcon() {
    // Without this, a meter row equal to the last one shown would return early in showMeterRow and
    // leave the static icon in the tray.
    shownFills_.reset();
    const double scale = backingScale().value_or(1.0);
    const int side = iconSize().height();
    // Rounded to whole device pixels: 22 points at a scale of 1.25 are 27.5, which becomes 28.
    const int pixels = static_cast<int>(std::lround(side * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The three bars of the icon, centred, in the text colour, on whole pixels.
        QPainter painter(&image);
        // The icon's grid is 17 units wide and 16 high, and a unit is a whole number of pixels, at
        // least one. For 44 pixels the unit is 2, the width 34, the left edge 5 and the bottom
        // edge 38.
        const double unit = std::max(1.0, std::floor(pixels / 17.0));
        const double width = 17 * unit;
        const double left = std::floor((pixels - width) / 2);
        const double bottom = pixels - std::floor((pixels - 16 * unit) / 2);
        const QColor colour = qtColor(appearance().labelColor);
        for (const FillRect& bar : MenuBarMeterRow::iconBars()) {
            // The bars are measured upwards from the bottom, while QImage counts down from the
            // top. With unit 2 and bottom 38, a bar at y 0 with height 10 starts at 38 - 20 = 18.
            painter.fillRect(QRectF(left + bar.rect.x * unit, bottom - (bar.rect.y + bar.rect.height) * unit,
                                    bar.rect.width * unit, bar.rect.height * unit),
                             colour);
        }
    }
    // Set after painting: a ratio set earlier would make QPainter scale coordinates that are
    // already in pixels.
    image.setDevicePixelRatio(scale);
    setImage(std::move(image));
}

void TrayItem::showMeterRow(const MenuBarMeterRow& row) {
    const double scale = backingScale().value_or(1.0);
    const int pixels = static_cast<int>(std::lround(iconSize().height() * scale));
    std::vector<FillRect> fills = TrayMeterIcon::draw(row, pixels);
    // The width is compared too, because a new size needs a new image even if the fills are equal.
    // After showIcon, shownFills_ is empty and equals no list, so the row is drawn.
    if (shownFills_ == fills && image_.width() == pixels) return;
    shownFills_ = std::move(fills);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        for (const FillRect& fill : *shownFills_) {
            painter.fillRect(QRectF(fill.rect.x, fill.rect.y, fill.rect.width, fill.rect.height), qtColor(fill.color));
        }
    }
    image.setDevicePixelRatio(scale);
    setImage(std::move(image));
}

void TrayItem::setImage(QImage image) {
    // Kept even without a tray icon; showMeterRow compares its next size with this image's width.
    image_ = std::move(image);
    if (trayIcon_) trayIcon_->setIcon(QIcon(QPixmap::fromImage(image_)));
}

}  // namespace peakwell::ui
