#include "qt/tray/tray_item.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QEvent>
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
#include "qt/opacity/viewer_opacity_widget.hpp"
#include "qt/platform/percent_text.hpp"
#include "qt/platform/qt_values.hpp"

namespace peakwell::ui {
namespace {

// How long a desktop's tray may take to come up after the program starts.
constexpr int trayRetryMilliseconds = 1000;
constexpr int trayRetries = 30;
// The icon size of the common Linux trays when the tray does not tell.
constexpr int defaultIconSize = 22;
// How long the icon's place in the tray is taken as known.
constexpr qint64 trayGeometryLifetimeMilliseconds = 1000;

// How often the tray's size, the scale, the text colour and the status line
// are looked at (no tray tells of a change of size).
constexpr int lookIntervalMilliseconds = 1000;

QString title(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Whether Qt hands the item to a StatusNotifierItem host over the session
// bus (its rule: a watcher with a host registered), and so the menu too.
bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher)) return false;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return properties.property("IsStatusNotifierHostRegistered").toBool();
}

// A Wayland compositor places every window itself: a menu without a parent
// surface becomes a window of its own in the middle of the screen.
bool onWayland() { return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

}  // namespace

TrayItem::TrayItem(MainLoop& loop, MeterModel& model, std::shared_ptr<MeterFeed> feed, SettingsStore& defaults,
                   const FontCatalog& fonts, MenuBarController::Callbacks callbacks, QObject* parent)
    : QObject(parent),
      loop_(loop),
      model_(model),
      defaults_(defaults),
      feed_(std::move(feed)),
      fonts_(fonts),
      callbacks_(std::move(callbacks)),
      opacity_(model) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        start();
        return;
    }
    retriesLeft_ = trayRetries;
    retry_ = new QTimer(this);
    retry_->setInterval(trayRetryMilliseconds);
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

TrayItem::~TrayItem() {
    controller_.reset();
    if (trayIcon_) trayIcon_->hide();
    delete menu_;
}

void TrayItem::start() {
    exportsMenu_ = statusNotifierHostRegistered();
    trayIcon_ = new QSystemTrayIcon(this);
    buildMenu();
    trayIcon_->setContextMenu(menu_);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) return;
        if (onWayland()) {
            // The host shows the exported menu on a right click; a left
            // click does what a tray item's activation does there: the
            // window comes or goes, as "Show Viewer".
            if (controller_) controller_->toggleViewerAction();
            return;
        }
        // A left click opens the menu as well, as the menu-bar item does.
        const QRect geometry = trayIcon_->geometry();
        menu_->popup(geometry.isValid() ? geometry.bottomLeft() : QCursor::pos());
    });
    controller_ = MenuBarController::create(loop_, model_, feed_, defaults_, this, callbacks_);
    refreshToolTip();
    trayIcon_->show();
    qApp->installEventFilter(this);
    watchLook();
    // The tray tells the icon's size only once the icon is in it.
    QTimer::singleShot(0, this, &TrayItem::screenParametersDidChange);
}

void TrayItem::watchLook() {
    lookTimer_ = new QTimer(this);
    lookTimer_->setInterval(lookIntervalMilliseconds);
    connect(lookTimer_, &QTimer::timeout, this, [this] {
        refreshToolTip();
        const auto look = std::make_tuple(iconSize(), backingScale().value_or(1.0),
                                          QGuiApplication::palette().color(QPalette::WindowText).rgba());
        if (look != look_) screenParametersDidChange();
    });
    lookTimer_->start();
}

bool TrayItem::eventFilter(QObject* watched, QEvent* event) {
    // Another theme or palette: the images are drawn again in its colours.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) screenParametersDidChange();
    return QObject::eventFilter(watched, event);
}

// The application's name, the connection status and what sharing does (the
// controller's text).
void TrayItem::refreshToolTip() {
    if (!trayIcon_ || !controller_) return;
    const QString name = QApplication::applicationName();
    const QString text = QString::fromStdString(
        controller_->toolTipText(name.isEmpty() ? std::nullopt : std::optional<std::string>(name.toStdString())));
    // A host is told of every change over the bus: only real ones.
    if (trayIcon_->toolTip() != text) trayIcon_->setToolTip(text);
}

bool TrayItem::isShown() const {
    return trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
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
            if (exportsMenu_) {
                addOpacityRows(submenu);
            } else {
                auto* host = new QWidgetAction(submenu);
                host->setDefaultWidget(new ViewerOpacityWidget(model_, fonts_));
                submenu->addAction(host);
            }
            actions_[entry.item] = submenu->menuAction();
            continue;
        }
        QAction* action = menu_->addAction(title(entry.title));
        action->setCheckable(entry.checkable);
        action->setEnabled(entry.enabled);
        actions_[entry.item] = action;
        const Item item = entry.item;
        connect(action, &QAction::triggered, this, [this, item] {
            if (controller_) controller_->choose(item);
        });
    }
    menu_->setToolTipsVisible(true);
    connect(menu_, &QMenu::aboutToShow, this, &TrayItem::refreshMenu);
}

// A host draws the exported menu from its rows: the slider cannot travel,
// so the opacity is a column of checkable rows.
void TrayItem::addOpacityRows(QMenu* submenu) {
    for (const int position : ViewerOpacityControl::rowPositions()) {
        QAction* row = submenu->addAction(percentText(position / 100.0));
        row->setCheckable(true);
        connect(row, &QAction::triggered, this, [this, position] {
            opacity_.chooseRow(position);
            refreshMenu();
        });
        opacityRows_[position] = row;
    }
    connect(submenu, &QMenu::aboutToShow, this, &TrayItem::refreshMenu);
}

void TrayItem::refreshMenu() {
    for (const auto& [position, row] : opacityRows_) row->setChecked(opacity_.isRowChecked(position));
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
    trayGeometryAge_.invalidate();
    if (controller_) controller_->screenParametersDidChange();
}

QRect TrayItem::trayGeometry() const {
    if (!trayIcon_) return {};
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
        const int side = std::min(geometry.width(), geometry.height());
        return {side, side};
    }
    return {defaultIconSize, defaultIconSize};
}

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

std::vector<int> TrayItem::imagePixels() const {
    const double scale = backingScale().value_or(1.0);
    if (trayGeometry().isValid()) return {static_cast<int>(std::lround(iconSize().height() * scale))};
    return {TrayMeterIcon::hostSizes.begin(), TrayMeterIcon::hostSizes.end()};
}

void TrayItem::showIcon() {
    const MenuBarAppearance look = appearance();
    const std::vector<int> sizes = imagePixels();
    const auto style = TrayMeterIcon::iconStyle(host_platform::current);
    TrayMeterIcon::Picture picture;
    for (const int pixels : sizes) picture.push_back(TrayMeterIcon::drawIcon(look, pixels, style));
    showPicture(sizes, picture, style == TrayMeterIcon::IconStyle::menuBarTemplate);
}

void TrayItem::showMeterRow(const MenuBarMeterRow& row, const TrayMeterIcon::Picture& picture) {
    // Drawn for the sizes of a moment ago; the tray may have told a new size since.
    const std::vector<int> sizes = imagePixels();
    showPicture(sizes, picture.size() == sizes.size() ? picture : TrayMeterIcon::drawAt(row, sizes));
}

void TrayItem::showPicture(const std::vector<int>& sizes, const TrayMeterIcon::Picture& picture, bool isTemplate) {
    look_ = std::make_tuple(iconSize(), backingScale().value_or(1.0),
                            QGuiApplication::palette().color(QPalette::WindowText).rgba());
    const double scale = backingScale().value_or(1.0);
    QIcon icon;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        QImage image(sizes[i], sizes[i], QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            for (const FillRect& fill : picture[i]) {
                painter.fillRect(QRectF(fill.rect.x, fill.rect.y, fill.rect.width, fill.rect.height),
                                 qtColor(fill.color));
            }
        }
        // An XEmbed tray's one image is drawn for its scale; a host's sizes are pixels as they are.
        if (sizes.size() == 1) image.setDevicePixelRatio(scale);
        icon.addPixmap(QPixmap::fromImage(image));
        if (i == 0 || sizes[i] == 22) image_ = image;
    }
    // Only macOS reads the mark: its menu bar then tints the image.
    icon.setIsMask(isTemplate);
    if (trayIcon_) trayIcon_->setIcon(icon);
}

}  // namespace peakwell::ui
