#pragma once

#include <functional>
#include <memory>

#include "core/platform/main_loop.hpp"

#include "win32/platform/windows_api.hpp"

namespace peakwell::win32 {

// The program's main loop on the thread's Win32 message queue. Everything
// reaches it as a message to a hidden message-only window: posted work, the
// next timer deadline (WM_TIMER) and socket notices (WSAAsyncSelect). So
// the meters keep moving while Windows runs a modal loop of its own (a
// window being dragged or resized, a menu being tracked), which dispatches
// messages but never returns to run().
//
// Sockets are watched level-triggered as the MainLoop contract asks:
// Windows' notices only say that something may have changed, and every
// round asks WSAPoll() which watched sockets are ready now; while any is,
// another round is queued behind the messages already waiting.
//
// Create it on the thread that owns the windows; post() is safe from any
// thread, everything else belongs to that thread.
class Win32MainLoop final : public MainLoop {
public:
    Win32MainLoop();
    ~Win32MainLoop() override;
    Win32MainLoop(const Win32MainLoop&) = delete;
    Win32MainLoop& operator=(const Win32MainLoop&) = delete;

    const Clock& clock() const override;
    void post(std::function<void()> work) override;
    Cancellable runAfter(double seconds, std::function<void()> work) override;
    Cancellable repeatEvery(double seconds, std::function<void()> work) override;
    Cancellable watchReadable(int fd, std::function<void()> ready) override;
    Cancellable watchWritable(int fd, std::function<void()> ready) override;

    // Sees every message before it is dispatched; answering true keeps it
    // from being dispatched (a dialog's IsDialogMessage(), for its keyboard
    // navigation). One filter at a time; an empty function removes it.
    void setMessageFilter(std::function<bool(MSG&)> filter);

    // Runs the message loop until WM_QUIT (PostQuitMessage or quit());
    // returns the quit message's exit code.
    int run();
    // Runs until `done()` answers true or `seconds` pass; returns done().
    bool runUntil(const std::function<bool()>& done, double seconds);
    // Ends run() with `exitCode` once the messages before it are handled.
    static void quit(int exitCode);

private:
    struct State;
    // Handles what is waiting and then waits at most `seconds` for more;
    // false once WM_QUIT arrived (its code in `exitCode`).
    bool turn(double seconds, int& exitCode);

    std::shared_ptr<State> state_;
};

}  // namespace peakwell::win32
