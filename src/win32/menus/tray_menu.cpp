/*
 * Fills a popup menu from the core's fixed list of entries and the state the controller returns at
 * that moment. Ordinary entries become rows that call back into the controller, while the opacity
 * entry becomes a submenu of steps that act on the opacity control directly. The state is read
 * once, so the rows show one moment and a new opening needs a new build.
 */
#include "win32/menus/tray_menu.hpp"

#include <memory>
#include <string>

#include "win32/menus/percent_text.hpp"

namespace peakwell::win32 {

void TrayMenu::build(PopupMenu& menu, MenuBarController& controller, ViewerOpacityControl& opacity) {
    using Item = MenuBarMenu::Item;
    const MenuBarMenu::State state = controller.menuWillOpen();
    // The actions run after the menu closed, perhaps after the controller went.
    const std::weak_ptr<MenuBarController> weak = controller.shared_from_this();
    PopupMenu::Builder root = menu.root();
    for (const auto& entry : MenuBarMenu::entries) {
        switch (entry.item) {
            case Item::separator: root.addSeparator(); break;
            case Item::opacity:
                addOpacityRows(root.addSubmenu(std::string(MenuBarMenu::opacitySubmenuTitle), entry.enabled), opacity);
                break;
            default: {
                MenuRow row;
                row.title = entry.item == Item::status ? state.statusTitle : std::string(entry.title);
                row.enabled = entry.enabled;
                // Other entries leave `checked` absent, which differs from an unchecked mark.
                if (entry.checkable) row.checked = state.isOn(entry.item);
                // The item is copied, as `entry` is gone when the action runs. If the controller
                // is gone by then, the lock fails and the choice does nothing.
                row.choose = [weak, item = entry.item] {
                    if (auto self = weak.lock()) self->choose(item);
                };
                root.add(std::move(row));
            }
        }
    }
}

void TrayMenu::addOpacityRows(PopupMenu::Builder menu, ViewerOpacityControl& opacity) {
    for (const int position : ViewerOpacityControl::rowPositions()) {
        // The position is itself the percentage shown. The action holds `opacity` by reference, so
        // the control must outlive the menu's actions.
        menu.add({percentText(position), true, opacity.isRowChecked(position), true,
                  [&opacity, position] { opacity.chooseRow(position); }});
    }
}

}  // namespace peakwell::win32
