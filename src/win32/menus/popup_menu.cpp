/*
 * Builds a native menu tree and ties its rows to actions. Builders for the root and the submenus
 * all append to the one actions_ list of their PopupMenu, so a command number is unique across the
 * tree. Showing the menu blocks until it closes, and the number it returns leads back to the
 * action.
 */
#include "win32/menus/popup_menu.hpp"

#include <utility>

#include "core/platform/windows/windows_text.hpp"

namespace peakwell::win32 {

std::wstring menuTitle(const std::string& utf8) {
    std::wstring shown;
    for (const wchar_t character : windows_text::wide(utf8)) {
        // "R&B" becomes "R&&B", which the menu draws as "R&B".
        if (character == L'&') shown += L'&';
        shown += character;
    }
    return shown;
}

PopupMenu::PopupMenu() : menu_(CreatePopupMenu()) {}

// A menu takes its submenus with it.
PopupMenu::~PopupMenu() {
    if (menu_) DestroyMenu(menu_);
}

void PopupMenu::Builder::add(MenuRow row) {
    if (!menu_) return;
    std::wstring title = menuTitle(row.title);
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_ID;
    item.fType = MFT_STRING | (row.radio ? MFT_RADIOCHECK : 0);
    item.fState = (row.enabled ? MFS_ENABLED : MFS_DISABLED) | (row.checked.value_or(false) ? MFS_CHECKED : 0);
    item.dwTypeData = title.data();
    // The action goes in before the number is taken: the first row gets 1, and choose() finds it
    // at index 0. A row with an empty action takes a place too, which keeps numbers and indexes in
    // step.
    owner_->actions_.push_back(std::move(row.choose));
    item.wID = static_cast<UINT>(owner_->actions_.size());
    InsertMenuItemW(menu_, GetMenuItemCount(menu_), TRUE, &item);
}

void PopupMenu::Builder::addSeparator() {
    if (menu_) AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
}

PopupMenu::Builder PopupMenu::Builder::addSubmenu(const std::string& title, bool enabled) {
    HMENU submenu = menu_ ? CreatePopupMenu() : nullptr;
    // A builder without a menu ignores what is added to it, so callers can fill the result without
    // a check.
    if (!submenu) return {*owner_, nullptr};
    std::wstring text = menuTitle(title);
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    item.fType = MFT_STRING;
    item.fState = enabled ? MFS_ENABLED : MFS_DISABLED;
    item.dwTypeData = text.data();
    item.hSubMenu = submenu;
    // Once inserted, the submenu belongs to this menu and is destroyed with it. Its row gets no
    // command number, as it only opens the submenu.
    InsertMenuItemW(menu_, GetMenuItemCount(menu_), TRUE, &item);
    return {*owner_, submenu};
}

bool PopupMenu::show(const MenuOwner& owner, POINT point, Opening opening) {
    if (!menu_ || !owner.window()) return false;
    if (opening == Opening::tray) SetForegroundWindow(owner.window());
    // TPM_RETURNCMD makes the call return the chosen row's number instead of sending WM_COMMAND to
    // the owner; 0 means dismissed or not shown.
    UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
    flags |= GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    // From the taskbar the menu rises above the pointer, as the system's own do.
    if (opening == Opening::tray) flags |= TPM_BOTTOMALIGN;
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu_, flags, point.x, point.y, owner.window(), nullptr));
    // Posted before the action runs, since that action may open the next menu.
    if (opening == Opening::tray) PostMessageW(owner.window(), WM_NULL, 0, 0);
    return choose(chosen);
}

bool PopupMenu::choose(UINT command) {
    // With four rows, 1 to 4 are valid; 0 and 5 run nothing.
    if (command == 0 || command > actions_.size()) return false;
    // The row's action may build and show another menu: it runs on a copy.
    const auto action = actions_[command - 1];
    if (!action) return false;
    action();
    return true;
}

}  // namespace peakwell::win32
