/*
 * Keeps one icon in the notification area and turns the shell's messages to a hidden window into
 * the owner's callbacks. create() makes the window, ties it to the object and starts the timer;
 * the first show() adds the icon and later calls modify it. Messages go from windowProcedure() to
 * handle(), which also puts the icon back after a taskbar restart. For that, icon_ and toolTip_
 * keep what was shown last, while added_ decides between adding, modifying and deleting.
 */
#include "win32/tray/notification_icon.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

namespace peakwell::win32 {
namespace {

constexpr const wchar_t* windowClass = L"PeakwellNotificationIcon";
constexpr UINT iconMessage = WM_APP + 1;
// Together with the window handle this number identifies the icon, so add, modify and delete must
// all pass the same pair.
constexpr UINT iconId = 1;
constexpr UINT_PTR tickTimer = 1;
constexpr UINT tickMilliseconds = 1000;

HINSTANCE moduleInstance() { return GetModuleHandleW(nullptr); }

bool registerClass() {
    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof(windowClassInfo);
    // A class name can be registered only once per module, so a further icon reuses the class that
    // is there.
    if (GetClassInfoExW(moduleInstance(), windowClass, &windowClassInfo)) return true;
    windowClassInfo = {};
    windowClassInfo.cbSize = sizeof(windowClassInfo);
    // Messages sent while CreateWindowExW runs get default handling; create() puts windowProcedure
    // in place once the object's pointer is stored.
    windowClassInfo.lpfnWndProc = DefWindowProcW;
    windowClassInfo.hInstance = moduleInstance();
    windowClassInfo.lpszClassName = windowClass;
    return RegisterClassExW(&windowClassInfo) != 0;
}

// The data every call names the icon by.
NOTIFYICONDATAW iconData(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = iconId;
    return data;
}

void copyToolTip(NOTIFYICONDATAW& data, const std::wstring& text) {
    // One place is kept for the terminator: szTip has 128 characters, so a text of 200 is cut to
    // its first 127.
    const std::size_t length = std::min(text.size(), std::size(data.szTip) - 1);
    std::wmemcpy(data.szTip, text.data(), length);
    data.szTip[length] = L'\0';
}

}  // namespace

std::unique_ptr<NotificationIcon> NotificationIcon::create(Callbacks callbacks) {
    if (!registerClass()) return nullptr;
    std::unique_ptr<NotificationIcon> icon(new NotificationIcon(std::move(callbacks)));
    icon->window_ = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass, L"Peakwell", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    moduleInstance(), nullptr);
    if (!icon->window_) return nullptr;
    // The window keeps a plain pointer to the object. It stays valid when the unique_ptr is moved,
    // since the object itself does not move.
    SetWindowLongPtrW(icon->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(icon.get()));
    SetWindowLongPtrW(icon->window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProcedure));
    icon->taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    // An elevated program hears the broadcast only when it lets it through.
    ChangeWindowMessageFilterEx(icon->window_, icon->taskbarCreated_, MSGFLT_ALLOW, nullptr);
    // Without a timer function the ticks arrive as WM_TIMER in handle().
    SetTimer(icon->window_, tickTimer, tickMilliseconds, nullptr);
    return icon;
}

NotificationIcon::NotificationIcon(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}

NotificationIcon::~NotificationIcon() {
    // The icon goes while its window still exists, because the shell knows it by that window's
    // handle.
    if (added_) {
        NOTIFYICONDATAW data = iconData(window_);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (window_) {
        KillTimer(window_, tickTimer);
        // DestroyWindow sends further messages; with the pointer cleared they get default handling
        // instead of reaching an object half destroyed.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK NotificationIcon::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = pointerFromInteger<NotificationIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT NotificationIcon::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The number is known only at run time, so it cannot be a case label. Zero means that
    // registering failed, and must not match WM_NULL, which is 0 too.
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // Explorer started again and holds no icons: ours comes back, and
        // the image is drawn again for the new taskbar. The shell also says
        // this when only the scale changed, and then still holds the icon:
        // it is taken away first, so that the add does not fail.
        if (added_) {
            NOTIFYICONDATAW data = iconData(window_);
            Shell_NotifyIconW(NIM_DELETE, &data);
            added_ = false;
        }
        // Before the first show() there is no image, and so nothing to add.
        if (icon_) add();
        if (callbacks_.lookChanged) callbacks_.lookChanged();
        return 0;
    }
    switch (message) {
        case iconMessage:
            // Version 4: the event in the low word of lParam, the anchor point in wParam.
            switch (LOWORD(lParam)) {
                case NIN_SELECT:
                case NIN_KEYSELECT:
                    if (callbacks_.select) callbacks_.select();
                    return 0;
                case WM_CONTEXTMENU:
                    // These macros keep the sign: on a screen left of the primary one x may be
                    // -200, which LOWORD would turn into 65336.
                    if (callbacks_.contextMenu) callbacks_.contextMenu({GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)});
                    return 0;
                default: return 0;
            }
        case WM_DISPLAYCHANGE:
        case WM_SETTINGCHANGE:
        case WM_DPICHANGED:
            if (callbacks_.lookChanged) callbacks_.lookChanged();
            return 0;
        case WM_TIMER:
            if (wParam == tickTimer && callbacks_.tick) callbacks_.tick();
            return 0;
        default: return DefWindowProcW(window_, message, wParam, lParam);
    }
}

bool NotificationIcon::add() {
    NOTIFYICONDATAW data = iconData(window_);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = iconMessage;
    data.hIcon = icon_.get();
    copyToolTip(data, toolTip_);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
    // The version belongs to the icon just added, so it is set after each add; handle() reads
    // wParam and lParam in the version 4 layout.
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    added_ = true;
    ++updates_;
    return true;
}

void NotificationIcon::show(const IconPixels& image, const std::wstring& toolTip) {
    const bool newImage = !icon_ || image != image_;
    const bool newToolTip = toolTip != toolTip_;
    // An icon that is not added goes on even when nothing changed, so an add that failed is tried
    // again with the next call.
    if (added_ && !newImage && !newToolTip) return;
    if (newImage) {
        IconHandle icon = makeIcon(image);
        // On failure the old icon, image_ and tooltip all stay, so the same image still counts as
        // new next time.
        if (!icon) return;
        icon_ = std::move(icon);
        image_ = image;
    }
    toolTip_ = toolTip;
    if (!added_) {
        add();
        return;
    }
    NOTIFYICONDATAW data = iconData(window_);
    // Version 4 hides the standard tooltip unless this flag asks for it.
    data.uFlags = NIF_SHOWTIP;
    if (newImage) {
        data.uFlags |= NIF_ICON;
        data.hIcon = icon_.get();
    }
    if (newToolTip) {
        data.uFlags |= NIF_TIP;
        copyToolTip(data, toolTip_);
    }
    // The shell copies the icon; the one before may go once it has.
    if (Shell_NotifyIconW(NIM_MODIFY, &data)) ++updates_;
}

unsigned NotificationIcon::dpi() const {
    const UINT dpi = window_ ? GetDpiForWindow(window_) : 0;
    // GetDpiForWindow gives 0 for an invalid window; the default of 96 keeps callers that divide
    // by or scale with the result working.
    return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int NotificationIcon::iconPixels() const { return GetSystemMetricsForDpi(SM_CXSMICON, dpi()); }

}  // namespace peakwell::win32
