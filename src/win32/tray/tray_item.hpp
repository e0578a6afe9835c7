#pragma once

#include "win32/platform/windows_api.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/menu_bar_controller.hpp"
#include "core/shell/menu_bar_status_button.hpp"
#include "core/shell/viewer_opacity_control.hpp"
#include "win32/menus/menu_owner.hpp"
#include "win32/tray/icon_pixels.hpp"
#include "win32/tray/notification_icon.hpp"

namespace peakwell::win32 {

// The program's item in the notification area: the live meters or the
// application's icon, the tooltip, and the program's menu. The rules (icon
// or meters, throttle, the menu's rows and states) are the menu-bar
// controller's; this adapts them to the shell.
//
// The notification area shows small icons square, at SM_CXSMICON for its
// scale, so the meters are drawn for that many pixels on whole pixels
// (TrayMeterIcon). It does not tint a template image, as a Mac's menu bar
// does: Windows shows the application's own icon there, so that is the
// icon while live meters are off. The taskbar is dark unless the user chose
// the light look for it; the meters' track and peak marks take the
// taskbar's text colour.
//
// A click shows or hides the window ("Show Viewer"); a right click opens
// the menu at the pointer, with the tray's conventions (TrayMenu).
class TrayItem final : public MenuBarStatusButton {
public:
    // Creates the icon and its controller. None when the system refuses the
    // icon's window (the program runs on without it).
    static std::unique_ptr<TrayItem> create(MainLoop& loop, MeterModel& model, std::shared_ptr<MeterFeed> feed,
                                            SettingsStore& defaults, MenuBarController::Callbacks callbacks);
    ~TrayItem() override;
    TrayItem(const TrayItem&) = delete;
    TrayItem& operator=(const TrayItem&) = delete;

    const std::shared_ptr<MenuBarController>& controller() const { return controller_; }
    const NotificationIcon& icon() const { return *icon_; }
    // The image last handed to the shell.
    const IconPixels& image() const { return image_; }
    // Whether the shell shows the item now.
    bool isShown() const { return icon_->isAdded(); }

    // Opens the menu at `point` (screen pixels), as a right click does.
    void openMenu(POINT point);
    // Told of each menu the user sees, once it is on the screen (for tests
    // and diagnostics).
    void setMenuObserver(MenuOwner::Observer observer) { menuOwner_.setObserver(std::move(observer)); }

    // MenuBarStatusButton
    double height() const override;
    double statusBarThickness() const override;
    std::optional<double> backingScale() const override;
    MenuBarAppearance appearance() const override;
    std::vector<int> imagePixels() const override;
    bool imagesTravelToHost() const override { return false; }
    void showIcon() override;
    void showMeterRow(const MenuBarMeterRow& row, const TrayMeterIcon::Picture& picture) override;

    // The taskbar's text colour: white on the dark taskbar, black on the
    // light one (the user's "SystemUsesLightTheme" choice).
    static MenuBarAppearance taskbarAppearance(bool lightTaskbar);

private:
    explicit TrayItem(MeterModel& model);
    void lookChanged();
    void refresh();
    std::wstring toolTip() const;
    void hand(IconPixels image);

    ViewerOpacityControl opacity_;
    MenuOwner menuOwner_;
    std::unique_ptr<NotificationIcon> icon_;
    IconPixels image_;
    // The taskbar's look, read at start, once a second and when the settings change.
    MenuBarAppearance appearance_;
    // What the image was last drawn for: the icon's side (for the scale) and the taskbar's look.
    std::optional<std::pair<int, MenuBarAppearance>> look_;
    std::shared_ptr<MenuBarController> controller_;
};

}  // namespace peakwell::win32
