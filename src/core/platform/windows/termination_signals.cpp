#include "core/platform/termination_signals.hpp"

#include <windows.h>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <vector>

namespace peakwell {

struct TerminationSignals::State {
    MainLoop& loop;
    std::function<void(int)> received;
};

namespace {

// The console calls one plain function, on a thread of its own, for the whole
// process; this is the list of whom it tells. The system's handler list is
// process-wide, so this one is too.
struct Receivers {
    std::mutex mutex;
    std::vector<std::weak_ptr<TerminationSignals::State>> states;
};

Receivers& receivers() {
    static Receivers list;
    return list;
}

BOOL WINAPI consoleEvent(DWORD event) {
    const int number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    bool anyone = false;
    {
        auto& list = receivers();
        std::lock_guard lock(list.mutex);
        for (const auto& weak : list.states) {
            if (auto state = weak.lock()) {
                state->loop.post([weak, number] {
                    if (auto live = weak.lock()) live->received(number);
                });
                anyone = true;
            }
        }
    }
    if (!anyone) return FALSE;  // the system's default: end the process
    // After a close, logoff or shutdown the system ends the process once this
    // returns; a moment lets the loop finish its work first.
    if (number == SIGTERM) ::Sleep(2000);
    return TRUE;
}

}  // namespace

void TerminationSignals::block() {}
void TerminationSignals::unblockInChild() {}

TerminationSignals::TerminationSignals(MainLoop& loop, std::function<void(int)> received) {
    auto state = std::make_shared<State>(State{loop, std::move(received)});
    auto& list = receivers();
    std::lock_guard lock(list.mutex);
    if (list.states.empty() && !::SetConsoleCtrlHandler(consoleEvent, TRUE)) return;
    list.states.push_back(state);
    state_ = std::move(state);
}

TerminationSignals::~TerminationSignals() {
    if (!state_) return;
    auto& list = receivers();
    std::lock_guard lock(list.mutex);
    std::erase_if(list.states, [&](const auto& weak) { return weak.expired() || weak.lock() == state_; });
    if (list.states.empty()) ::SetConsoleCtrlHandler(consoleEvent, FALSE);
}

}  // namespace peakwell
