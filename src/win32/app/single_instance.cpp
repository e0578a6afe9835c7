#include "win32/app/single_instance.hpp"

#include <string>

namespace peakwell::win32 {
namespace {

// How long a second start waits for the first one's window (it may be
// starting at this very moment).
constexpr int waitForWindowMilliseconds = 5000;

}  // namespace

SingleInstance::SingleInstance(const wchar_t* name)
    : mutexName_(std::wstring(L"Local\\") + name + L".SingleInstance"), className_(std::wstring(name) + L"Instance") {}

SingleInstance::~SingleInstance() {
    if (window_) DestroyWindow(window_);
    if (mutex_) CloseHandle(mutex_);
}

bool SingleInstance::send(Request request) const {
    for (int waited = 0; waited <= waitForWindowMilliseconds; waited += 100) {
        if (const HWND running = FindWindowW(className_.c_str(), nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(running, &process);
            AllowSetForegroundWindow(process);
            COPYDATASTRUCT data{static_cast<ULONG_PTR>(request), 0, nullptr};
            DWORD_PTR answer = 0;
            const LRESULT sent = SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                                     SMTO_ABORTIFHUNG, 3000, &answer);
            return sent != 0 && answer == TRUE;
        }
        Sleep(100);
    }
    return false;
}

SingleInstance::Role SingleInstance::claim(Request request) {
    mutex_ = CreateMutexW(nullptr, FALSE, mutexName_.c_str());
    if (mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
        return send(request) ? Role::handedOver : Role::failed;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &SingleInstance::procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className_.c_str();
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, className_.c_str(), L"Peakwell", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window_ != nullptr ? Role::primary : Role::failed;
}

LRESULT CALLBACK SingleInstance::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            switch (static_cast<Request>(data->dwData)) {
                case Request::show:
                    if (self->reopenRequested) self->reopenRequested();
                    return TRUE;
                case Request::shareOn:
                case Request::shareOff:
                    if (!self->sharingRequested) return FALSE;
                    self->sharingRequested(static_cast<Request>(data->dwData) == Request::shareOn);
                    return TRUE;
            }
            return FALSE;
        }
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE && self->sessionEnding) self->sessionEnding();
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace peakwell::win32
