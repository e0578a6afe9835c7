#include "win32/tray/tray_item.hpp"

#include <utility>

#include "core/display/application_icon.hpp"
#include "core/display/tray_meter_icon.hpp"
#include "core/platform/windows/windows_text.hpp"
#include "win32/menus/popup_menu.hpp"
#include "win32/menus/tray_menu.hpp"

namespace peakwell::win32 {
namespace {

// Whether the user chose the light look for the taskbar (Windows 10 1903
// and later; before, and where the value is missing, the taskbar is dark).
bool lightTaskbar() {
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"SystemUsesLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return status == ERROR_SUCCESS && light != 0;
}

}  // namespace

MenuBarAppearance TrayItem::taskbarAppearance(bool light) {
    return light ? MenuBarAppearance{{0, 0, 0, 1}} : MenuBarAppearance{{1, 1, 1, 1}};
}

std::unique_ptr<TrayItem> TrayItem::create(MainLoop& loop, MeterModel& model, std::shared_ptr<MeterFeed> feed,
                                           SettingsStore& defaults, MenuBarController::Callbacks callbacks) {
    std::unique_ptr<TrayItem> item(new TrayItem(model));
    TrayItem* self = item.get();
    item->icon_ = NotificationIcon::create({
        .select = [self] { self->controller_->toggleViewerAction(); },
        .contextMenu = [self](POINT point) { self->openMenu(point); },
        .lookChanged = [self] { self->lookChanged(); },
        .tick = [self] { self->refresh(); },
    });
    if (!item->icon_) return nullptr;
    item->controller_ = MenuBarController::create(loop, model, std::move(feed), defaults, self, std::move(callbacks));
    // The first image went out before the controller could name the connection's state.
    item->refresh();
    return item;
}

TrayItem::TrayItem(MeterModel& model) : opacity_(model), appearance_(taskbarAppearance(lightTaskbar())) {}

TrayItem::~TrayItem() {
    // The controller goes first: it may still hand an image over.
    controller_.reset();
}

void TrayItem::openMenu(POINT point) {
    PopupMenu menu;
    TrayMenu::build(menu, *controller_, opacity_);
    menu.show(menuOwner_, point, PopupMenu::Opening::tray);
}

// The notification area's size, the scale or the taskbar's look changed:
// the image is drawn again for them.
void TrayItem::lookChanged() {
    appearance_ = taskbarAppearance(lightTaskbar());
    controller_->screenParametersDidChange();
}

// What changes without a message: the tooltip (the connection's state), and
// the taskbar's look where no message told of it.
void TrayItem::refresh() {
    appearance_ = taskbarAppearance(lightTaskbar());
    if (look_ && *look_ != std::make_pair(icon_->iconPixels(), appearance_)) {
        lookChanged();
        return;
    }
    icon_->show(image_, toolTip());
}

std::wstring TrayItem::toolTip() const {
    return windows_text::wide(controller_ ? controller_->toolTipText(std::nullopt) : MenuBarController::fallbackName);
}

double TrayItem::height() const { return icon_->iconPixels() / backingScale().value_or(1.0); }

double TrayItem::statusBarThickness() const { return GetSystemMetrics(SM_CYSMICON); }

std::optional<double> TrayItem::backingScale() const { return icon_->dpi() / double(USER_DEFAULT_SCREEN_DPI); }

MenuBarAppearance TrayItem::appearance() const { return appearance_; }

std::vector<int> TrayItem::imagePixels() const { return {icon_->iconPixels()}; }

void TrayItem::showIcon() {
    const int pixels = icon_->iconPixels();
    hand(IconPixels::render(ApplicationIcon::draw(pixels), pixels));
}

void TrayItem::showMeterRow(const MenuBarMeterRow& row, const TrayMeterIcon::Picture& picture) {
    // The controller drew it just now at imagePixels(), the one size asked for.
    const int pixels = icon_->iconPixels();
    hand(IconPixels::render(picture.empty() ? TrayMeterIcon::draw(row, pixels) : picture.front(), pixels));
}

void TrayItem::hand(IconPixels image) {
    look_ = std::make_pair(icon_->iconPixels(), appearance_);
    image_ = std::move(image);
    icon_->show(image_, toolTip());
}

}  // namespace peakwell::win32
