#pragma once

#include "win32/platform/windows_api.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/menus/menu_owner.hpp"
#include "win32/menus/menu_row.hpp"

namespace peakwell::win32 {

// A native popup menu (HMENU) with submenus, built once for each opening
// from rows, and shown with TrackPopupMenuEx. The keyboard is the system's:
// arrow keys, Enter, Escape, and a row's first letter.
class PopupMenu {
public:
    // Adds rows to one menu of the tree (the root or a submenu).
    class Builder {
    public:
        void add(MenuRow row);
        void addSeparator();
        // A row that opens a submenu; rows are added to it through the result.
        Builder addSubmenu(const std::string& title, bool enabled = true);
        HMENU handle() const { return menu_; }

    private:
        friend class PopupMenu;
        Builder(PopupMenu& owner, HMENU menu) : owner_(&owner), menu_(menu) {}
        PopupMenu* owner_;
        HMENU menu_;
    };

    // How the menu opens.
    enum class Opening {
        // From the notification area: the program's window comes forward
        // first (else the menu would not close on a click elsewhere), and a
        // message is posted to it after (else the next menu closes at once).
        tray,
        // From a window of the program's that is already in front.
        window,
    };

    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    Builder root() { return {*this, menu_}; }
    HMENU handle() const { return menu_; }

    // Shows the menu at `point` (screen pixels) until the user chooses or
    // dismisses it, then runs the chosen row's action. Whether one ran.
    bool show(const MenuOwner& owner, POINT point, Opening opening);
    // Runs the action of the row with command number `command` (the row's
    // menu item ID), as a choice in the shown menu does. Whether it had one.
    bool choose(UINT command);

private:
    HMENU menu_ = nullptr;
    // Row actions by command number − 1 (0 means nothing was chosen).
    std::vector<std::function<void()>> actions_;
};

// A title as a menu shows it: UTF-16, ampersands doubled (a single one
// would make the next letter a mnemonic and vanish itself).
std::wstring menuTitle(const std::string& utf8);

}  // namespace peakwell::win32
