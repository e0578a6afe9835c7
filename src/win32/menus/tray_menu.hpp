#pragma once

#include "core/shell/menu_bar_controller.hpp"
#include "core/shell/viewer_opacity_control.hpp"
#include "win32/menus/popup_menu.hpp"

namespace peakwell::win32 {

// The program's menu in the notification area, built from the menu-bar
// menu's rows with the states the controller gives as it opens. A native
// menu holds no slider, so "Viewer Opacity" opens the opacity steps as rows
// (30 % to 100 %), the current one marked.
struct TrayMenu {
    static void build(PopupMenu& menu, MenuBarController& controller, ViewerOpacityControl& opacity);
    // The opacity steps as rows into `menu` (also the window menu's opacity page).
    static void addOpacityRows(PopupMenu::Builder menu, ViewerOpacityControl& opacity);
};

}  // namespace peakwell::win32
