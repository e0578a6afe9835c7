#pragma once

#include <functional>
#include <optional>
#include <string>

#include "win32/platform/windows_api.hpp"

namespace peakwell::win32 {

// One running program per user session. The first start holds a named
// mutex in the session's namespace and a hidden window of a known class;
// a later start finds the mutex taken and hands its request to that window
// (WM_COPYDATA), then ends. The hidden window is a top-level one, as only
// those hear that the session ends. A request that wants an answer carries
// a window of the asker's, to which the running program sends the answer
// (WM_COPYDATA again) before its handling returns.
class SingleInstance {
public:
    enum class Role {
        primary,     // this is the one program
        handedOver,  // another one runs and took the request
        failed,      // another one runs but did not answer
    };
    enum class Request : ULONG_PTR { show = 1, shareOn = 2, shareOff = 3, sharingReport = 4 };

    // The mutex's and the window class's names; tests give their own.
    explicit SingleInstance(const wchar_t* name = L"Peakwell");
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Becomes the one program, or hands `request` to it. Allows the running
    // program to take the foreground, which Windows grants only to the
    // program the user just started.
    Role claim(Request request = Request::show);
    // Hands `request` to the running program, if there is one; true when it
    // took it.
    bool send(Request request) const;
    // Hands `request` to the running program and returns its answer; nothing
    // when none runs, it does not answer, or it has no answer to it.
    std::optional<std::string> ask(Request request) const;

    // Called on the main thread for requests of later starts.
    std::function<void()> reopenRequested;
    std::function<void(bool on)> sharingRequested;
    // The answer to `sharingReport`: what sharing is doing, as UTF-8 text.
    std::function<std::string()> sharingReport;
    // The session ends (log off, shut down): the program saves what a quit
    // saves; Windows ends it soon after.
    std::function<void()> sessionEnding;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK answerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Sends the request with `payload` to the running program's window, once
    // it is there; true when that took it.
    bool deliver(Request request, const std::string& payload) const;
    // The running program's side of a request: true when it took it.
    bool handle(const COPYDATASTRUCT& data) const;

    std::wstring mutexName_;
    std::wstring className_;
    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace peakwell::win32
