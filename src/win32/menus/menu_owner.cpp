/*
 * Turns the messages a popup menu sends its owner window into calls of one observer.
 * WM_INITMENUPOPUP brings the handle of the menu about to open, which is kept until the next
 * WM_ENTERIDLE from a menu passes it on. The window's user data holds the object's address, which
 * is how the static procedure finds the object.
 */
#include "win32/menus/menu_owner.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

namespace peakwell::win32 {
namespace {

constexpr const wchar_t* windowClass = L"PeakwellMenuOwner";

HINSTANCE moduleInstance() { return GetModuleHandleW(nullptr); }

}  // namespace

MenuOwner::MenuOwner() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    // The class outlives the object, so a second owner finds it registered and goes straight to
    // creating its window.
    if (!GetClassInfoExW(moduleInstance(), windowClass, &info)) {
        info = {};
        info.cbSize = sizeof(info);
        info.lpfnWndProc = &windowProcedure;
        info.hInstance = moduleInstance();
        info.lpszClassName = windowClass;
        if (!RegisterClassExW(&info)) return;
    }
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              moduleInstance(), nullptr);
    // Messages sent during CreateWindowExW come before this line, find no object and get the
    // default handling alone.
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MenuOwner::~MenuOwner() {
    if (!window_) return;
    // Unlinked first, so the messages DestroyWindow sends no longer reach an object that is going
    // away.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

LRESULT CALLBACK MenuOwner::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = pointerFromInteger<MenuOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        if (message == WM_INITMENUPOPUP) {
            self->opened_ = pointerFromInteger<HMENU>(wParam);
        } else if (message == WM_ENTERIDLE && wParam == MSGF_MENU && self->opened_) {
            // The menu is drawn and waits for the user: its rows have their places.
            const HMENU shown = self->opened_;
            // Cleared before the call, as WM_ENTERIDLE can come again while the same menu waits;
            // one opening gives one report.
            self->opened_ = nullptr;
            if (self->observer_) self->observer_(shown);
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace peakwell::win32
