#pragma once

#include "win32/platform/windows_api.hpp"

#include "core/shell/viewer_context_menu.hpp"
#include "core/shell/viewer_menu_content.hpp"
#include "core/shell/viewer_opacity_control.hpp"
#include "win32/menus/menu_owner.hpp"
#include "win32/menus/popup_menu.hpp"

namespace peakwell::win32 {

// The meter window's right-click menu: the context popover's content as a
// native menu. The connection status heads it (a row that cannot be
// chosen); the left column's rows follow, sections apart, and each row
// that opens a page in the popover opens that page as a submenu: the
// channel counts of a group, the groups shown, the opacity steps. A native
// menu closes after every choice, as Windows users expect, where the
// popover stays open for the groups shown.
struct WindowMenu {
    static void build(PopupMenu& menu, const ViewerMenuContent& content, ViewerOpacityControl& opacity);

    // Opens the menu for a right click at `location` in the window's client
    // area (points from its top-left corner, whose size is `bounds`), at
    // `screen` (pixels), and runs the choice. Whether a row was chosen.
    static bool show(ViewerContextMenu& contextMenu, ViewerOpacityControl& opacity, const MenuOwner& owner,
                     Point location, Rect bounds, POINT screen);
};

}  // namespace peakwell::win32
