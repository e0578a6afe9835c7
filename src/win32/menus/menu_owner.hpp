#pragma once

#include "win32/platform/windows_api.hpp"

#include <functional>

namespace peakwell::win32 {

// A hidden window that owns the program's popup menus: the menu's messages
// come to it (the tray's own window and the meter window each have other
// work), and the tray's conventions need a window of the program's to bring
// forward before a menu opens and to post to after it closed.
class MenuOwner {
public:
    // Told of each menu or submenu once it is on the screen and waiting for
    // the user.
    using Observer = std::function<void(HMENU)>;

    MenuOwner();
    ~MenuOwner();
    MenuOwner(const MenuOwner&) = delete;
    MenuOwner& operator=(const MenuOwner&) = delete;

    // None when the system refused the window: then no menu opens.
    HWND window() const { return window_; }
    void setObserver(Observer observer) { observer_ = std::move(observer); }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    Observer observer_;
    // The menu that opened last and has not been reported yet.
    HMENU opened_ = nullptr;
};

}  // namespace peakwell::win32
