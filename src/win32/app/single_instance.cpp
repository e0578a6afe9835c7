/*
 * Keeps one running copy per login session and carries requests to it from later starts. A named
 * mutex decides who is first; that process then owns a hidden window, which the others find by its
 * class name and send WM_COPYDATA. The answer to a message says whether the request was taken. For
 * a report, the asker opens a window of its own and sends its handle, and the text comes back
 * there before the first message returns.
 */
#include "win32/app/single_instance.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

#include <cstdint>
#include <cstring>
#include <string>

namespace peakwell::win32 {
namespace {

// How long a second start waits for the first one's window (it may be
// starting at this very moment).
constexpr int waitForWindowMilliseconds = 5000;

}  // namespace

// The Local prefix limits the mutex to the login session. For a name X, the mutex is
// Local\X.SingleInstance and the window class XInstance.
SingleInstance::SingleInstance(const wchar_t* name)
    : mutexName_(std::wstring(L"Local\\") + name + L".SingleInstance"), className_(std::wstring(name) + L"Instance") {}

SingleInstance::~SingleInstance() {
    if (window_) DestroyWindow(window_);
    if (mutex_) CloseHandle(mutex_);
}

bool SingleInstance::send(Request request) const { return deliver(request, {}); }

bool SingleInstance::deliver(Request request, const std::string& payload) const {
    // Looks for the window every 100 milliseconds. Only a missing window is retried; once it is
    // found, the result of that one send is final.
    for (int waited = 0; waited <= waitForWindowMilliseconds; waited += 100) {
        if (const HWND running = FindWindowW(className_.c_str(), nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(running, &process);
            // Windows lets a background process come to the front only with leave; this start
            // passes its own on, so the running program can raise its window.
            AllowSetForegroundWindow(process);
            COPYDATASTRUCT data{static_cast<ULONG_PTR>(request), static_cast<DWORD>(payload.size()),
                                const_cast<char*>(payload.data())};
            DWORD_PTR answer = 0;
            const LRESULT sent = SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                                     SMTO_ABORTIFHUNG, 3000, &answer);
            // The first test says that the message was handled within 3 seconds, the second that
            // the receiver accepted the request.
            return sent != 0 && answer == TRUE;
        }
        Sleep(100);
    }
    return false;
}

std::optional<std::string> SingleInstance::ask(Request request) const {
    // The answer arrives while this thread waits in SendMessageTimeout, which
    // hands messages sent from other threads to their windows meanwhile.
    const std::wstring answerClass = className_ + L"Answer";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &SingleInstance::answerProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = answerClass.c_str();
    RegisterClassExW(&windowClass);
    const HWND answerWindow = CreateWindowExW(WS_EX_TOOLWINDOW, answerClass.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                              nullptr, windowClass.hInstance, nullptr);
    if (answerWindow == nullptr) return std::nullopt;
    std::optional<std::string> answer;
    // The window writes into this local variable, so it is destroyed below before the function
    // returns.
    SetWindowLongPtrW(answerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer));
    // Window handles mean the same in every process of the session.
    const auto handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(answerWindow));
    // The payload is the handle's 8 bytes; the receiver refuses any other length.
    const bool taken = deliver(request, std::string(reinterpret_cast<const char*>(&handle), sizeof handle));
    DestroyWindow(answerWindow);
    if (!taken) return std::nullopt;
    return answer;
}

SingleInstance::Role SingleInstance::claim(Request request) {
    mutex_ = CreateMutexW(nullptr, FALSE, mutexName_.c_str());
    // Both cases return a valid handle, so only the error code tells them apart, and it must be
    // read before another call changes it.
    if (mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Kept open, this handle would hold the name even after the first program has ended.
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
    // Never shown, yet a normal top-level window: a message-only window would not receive the
    // broadcast session messages.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, className_.c_str(), L"Peakwell", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return window_ != nullptr ? Role::primary : Role::failed;
}

LRESULT CALLBACK SingleInstance::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = pointerFromInteger<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent during CreateWindowExW arrive before the pointer is stored.
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_COPYDATA: return self->handle(*pointerFromInteger<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            // A wParam of FALSE means that the session goes on after all, so nothing is shut down.
            if (wParam != FALSE && self->sessionEnding) self->sessionEnding();
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The result becomes the sender's answer: false if the hook for a sharing request is not set or
// the number is unknown.
bool SingleInstance::handle(const COPYDATASTRUCT& data) const {
    switch (static_cast<Request>(data.dwData)) {
        case Request::show:
            if (reopenRequested) reopenRequested();
            return true;
        case Request::shareOn:
        case Request::shareOff:
            if (!sharingRequested) return false;
            sharingRequested(static_cast<Request>(data.dwData) == Request::shareOn);
            return true;
        case Request::sharingReport: {
            std::uint64_t handle = 0;
            if (!sharingReport || data.cbData != sizeof handle) return false;
            std::memcpy(&handle, data.lpData, sizeof handle);
            const auto asker = pointerFromInteger<HWND>(static_cast<std::uintptr_t>(handle));
            const std::string report = sharingReport();
            COPYDATASTRUCT answer{data.dwData, static_cast<DWORD>(report.size()), const_cast<char*>(report.data())};
            DWORD_PTR taken = 0;
            // The report is sent from inside the asker's own request, so its text has arrived when
            // that request returns. The string must live until this call ends, as the message only
            // points to it.
            return SendMessageTimeoutW(asker, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&answer), SMTO_ABORTIFHUNG, 3000,
                                       &taken) != 0 &&
                   taken == TRUE;
        }
    }
    return false;
}

LRESULT CALLBACK SingleInstance::answerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* answer = pointerFromInteger<std::optional<std::string>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_COPYDATA || answer == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const auto* data = pointerFromInteger<const COPYDATASTRUCT*>(lParam);
    // Copied at once, because the data is valid only while the message is handled. An empty report
    // still sets the optional, which keeps it apart from no answer.
    answer->emplace(data->cbData == 0 ? std::string()
                                      : std::string(static_cast<const char*>(data->lpData), data->cbData));
    return TRUE;
}

}  // namespace peakwell::win32
