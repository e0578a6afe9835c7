#include "win32/platform/win32_main_loop.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/platform/descriptor_watchers.hpp"
#include "core/platform/native_socket.hpp"
#include "core/platform/timer_queue.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

namespace peakwell::win32 {
namespace {

constexpr UINT postedMessage = WM_APP + 1;
constexpr UINT socketNoticeMessage = WM_APP + 2;
constexpr UINT_PTR deadlineTimer = 1;
constexpr UINT_PTR socketRoundTimer = 2;
constexpr wchar_t windowClassName[] = L"PeakwellMainLoop";

// Whole milliseconds, rounded up so that a wait never ends before its time.
DWORD milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<DWORD>(std::min(std::ceil(seconds * 1000.0), 3'600'000.0));
}

}  // namespace

struct Win32MainLoop::State {
    HWND window = nullptr;
    SystemClock clock;
    TimerQueue timers;
    DescriptorWatchers descriptors;
    // Watchers per socket, reading and writing: the socket's notice mask.
    std::map<int, std::pair<int, int>> watchedSockets;
    // A socket was ready at the last look: look again on the next turn.
    bool roundWanted = false;
    std::function<bool(MSG&)> filter;

    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* state = pointerFromInteger<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
        switch (message) {
            case postedMessage: state->runPosted(); return 0;
            case WM_TIMER:
                if (wParam == deadlineTimer) state->runDueTimers();
                if (wParam == socketRoundTimer) state->socketRound();
                return 0;
            case socketNoticeMessage: state->socketRound(); return 0;
            default: return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    void runPosted() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(postedMutex);
            batch.swap(posted);
        }
        for (auto& work : batch) work();
    }

    void runDueTimers() {
        const double now = clock.now();
        while (auto due = timers.takeDue(now, now)) (*due->work)();
        armDeadline();
    }

    // WM_TIMER at the next deadline, for when a modal loop of Windows' own
    // runs instead of ours (ours also wakes at the deadline by itself).
    void armDeadline() {
        const auto next = timers.nextDeadline();
        if (!next) {
            KillTimer(window, deadlineTimer);
            return;
        }
        SetTimer(window, deadlineTimer, std::max<DWORD>(USER_TIMER_MINIMUM, milliseconds(*next - clock.now())),
                 nullptr);
    }

    // Our own loop looks again at the end of its turn; the timer is for a
    // modal loop of Windows' own. Never a posted message: those come before
    // input and painting, and a socket that stays ready (writable, mostly)
    // would starve both.
    void queueRound() {
        if (roundWanted) return;
        roundWanted = true;
        SetTimer(window, socketRoundTimer, USER_TIMER_MINIMUM, nullptr);
    }

    void socketRound() {
        if (roundWanted) {
            roundWanted = false;
            KillTimer(window, socketRoundTimer);
        }
        std::vector<pollfd> set;
        descriptors.appendPollSet(set);
        if (set.empty() || native_socket::poll(set.data(), set.size(), 0) <= 0) return;
        descriptors.dispatch(set, 0);
        // Level-triggered: whatever is still ready is called again on a
        // later turn, after the messages waiting now.
        queueRound();
    }

    // Asks Windows for notices on what the socket's watchers wait for.
    void selectNotices(int fd) {
        const auto found = watchedSockets.find(fd);
        long events = 0;
        if (found != watchedSockets.end()) {
            if (found->second.first > 0) events |= FD_READ | FD_ACCEPT | FD_CLOSE;
            if (found->second.second > 0) events |= FD_WRITE | FD_CONNECT | FD_CLOSE;
            if (events == 0) watchedSockets.erase(found);
        }
        // Fails for a socket closed meanwhile, which has no notices left to stop.
        WSAAsyncSelect(static_cast<SOCKET>(fd), window, events == 0 ? 0 : socketNoticeMessage, events);
    }
};

Win32MainLoop::Win32MainLoop() : state_(std::make_shared<State>()) {
    native_socket::startUp();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &State::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = windowClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly for a second loop: the class exists
    state_->window = CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    SetWindowLongPtrW(state_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
}

Win32MainLoop::~Win32MainLoop() {
    SetWindowLongPtrW(state_->window, GWLP_USERDATA, 0);
    for (const auto& [fd, counts] : state_->watchedSockets)
        WSAAsyncSelect(static_cast<SOCKET>(fd), state_->window, 0, 0);
    DestroyWindow(state_->window);
}

const Clock& Win32MainLoop::clock() const { return state_->clock; }

void Win32MainLoop::post(std::function<void()> work) {
    bool first = false;
    {
        std::lock_guard lock(state_->postedMutex);
        first = state_->posted.empty();
        state_->posted.push_back(std::move(work));
    }
    // One message per batch: the queue is drained whole when it arrives.
    if (first) PostMessageW(state_->window, postedMessage, 0, 0);
}

Cancellable Win32MainLoop::runAfter(double seconds, std::function<void()> work) {
    const auto id = state_->timers.add(state_->clock.now() + std::max(seconds, 0.0), 0, std::move(work));
    state_->armDeadline();
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->timers.remove(id);
    });
}

Cancellable Win32MainLoop::repeatEvery(double seconds, std::function<void()> work) {
    const auto id = state_->timers.add(state_->clock.now() + seconds, seconds, std::move(work));
    state_->armDeadline();
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->timers.remove(id);
    });
}

Cancellable Win32MainLoop::watchReadable(int fd, std::function<void()> ready) {
    const auto id = state_->descriptors.add(fd, POLLIN, std::move(ready));
    ++state_->watchedSockets[fd].first;
    state_->selectNotices(fd);
    state_->queueRound();  // it may be readable already
    return Cancellable([weak = std::weak_ptr<State>(state_), id, fd] {
        if (auto state = weak.lock()) {
            state->descriptors.remove(id);
            --state->watchedSockets[fd].first;
            state->selectNotices(fd);
        }
    });
}

Cancellable Win32MainLoop::watchWritable(int fd, std::function<void()> ready) {
    const auto id = state_->descriptors.add(fd, POLLOUT, std::move(ready));
    ++state_->watchedSockets[fd].second;
    state_->selectNotices(fd);
    state_->queueRound();  // Windows tells of writability only after a send would have blocked
    return Cancellable([weak = std::weak_ptr<State>(state_), id, fd] {
        if (auto state = weak.lock()) {
            state->descriptors.remove(id);
            --state->watchedSockets[fd].second;
            state->selectNotices(fd);
        }
    });
}

void Win32MainLoop::setMessageFilter(std::function<bool(MSG&)> filter) { state_->filter = std::move(filter); }

bool Win32MainLoop::turn(double seconds, int& exitCode) {
    auto state = state_;
    double wait = seconds;
    if (auto next = state->timers.nextDeadline()) wait = std::min(wait, *next - state->clock.now());
    if (state->roundWanted) wait = 0;
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds(wait), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            exitCode = static_cast<int>(message.wParam);
            return false;
        }
        if (state->filter && state->filter(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (state->roundWanted) state->socketRound();
    state->runDueTimers();
    return true;
}

int Win32MainLoop::run() {
    int exitCode = 0;
    while (turn(3600.0, exitCode)) {
    }
    return exitCode;
}

bool Win32MainLoop::runUntil(const std::function<bool()>& done, double seconds) {
    const double until = state_->clock.now() + seconds;
    int exitCode = 0;
    while (!done() && state_->clock.now() < until) {
        if (!turn(until - state_->clock.now(), exitCode)) {
            PostQuitMessage(exitCode);  // for the loop that runs the program
            break;
        }
    }
    return done();
}

void Win32MainLoop::quit(int exitCode) { PostQuitMessage(exitCode); }

}  // namespace peakwell::win32
