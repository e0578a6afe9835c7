#pragma once

#include "win32/platform/windows_api.hpp"

#include <functional>
#include <memory>
#include <string>

#include "win32/tray/icon_handle.hpp"
#include "win32/tray/icon_pixels.hpp"

namespace peakwell::win32 {

// The program's icon in the notification area (Shell_NotifyIconW, version
// 4), with a hidden window of its own that receives the icon's messages.
// The window is a top-level one, never shown: a message-only window would
// not hear the "TaskbarCreated" broadcast with which a restarted Explorer
// asks for the icons again, and then the icon is added anew with the image
// and tooltip it had.
//
// The shell is told only of what really changed: an image whose pixels equal
// the ones shown, or the same tooltip, is not handed over again.
class NotificationIcon {
public:
    struct Callbacks {
        // A click with the primary button, or Space/Enter on the icon.
        std::function<void()> select;
        // A click with the secondary button (or Shift+F10, the menu key):
        // the point is where the menu goes, in screen pixels.
        std::function<void(POINT)> contextMenu;
        // The taskbar came back or the screens or their scale changed: the
        // image is wanted again, perhaps at another size.
        std::function<void()> lookChanged;
        // Once a second, for what the icon shows that changes without telling.
        std::function<void()> tick;
    };

    // Creates the window; the icon appears with the first show(). None when
    // the system refuses the window.
    static std::unique_ptr<NotificationIcon> create(Callbacks callbacks);
    ~NotificationIcon();
    NotificationIcon(const NotificationIcon&) = delete;
    NotificationIcon& operator=(const NotificationIcon&) = delete;

    // Shows `image` with `toolTip` (cut to what the shell holds), adding the
    // icon the first time.
    void show(const IconPixels& image, const std::wstring& toolTip);
    // Whether the shell holds the icon now.
    bool isAdded() const { return added_; }
    // The tooltip the shell was handed last.
    const std::wstring& toolTip() const { return toolTip_; }
    // How often the shell was handed something new (added or modified).
    int updates() const { return updates_; }
    // The icon's side in pixels as the notification area asks for it at the
    // window's scale.
    int iconPixels() const;
    // Dots per inch of the screen the window is on (96 is a scale of 1).
    unsigned dpi() const;
    HWND window() const { return window_; }

private:
    explicit NotificationIcon(Callbacks callbacks);
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool add();

    Callbacks callbacks_;
    HWND window_ = nullptr;
    UINT taskbarCreated_ = 0;
    bool added_ = false;
    int updates_ = 0;
    IconPixels image_;
    IconHandle icon_;
    std::wstring toolTip_;
};

}  // namespace peakwell::win32
