#pragma once

#include <functional>
#include <memory>

#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// SIGTERM and SIGINT delivered as ordinary work on the main loop, so the
// program can save its state and end cleanly. The signals are blocked in
// the calling thread and read from a signal descriptor; block them before
// any other thread starts (threads inherit the mask), that is first thing
// in main(). Child processes should unblock them again (unblockInChild).
//
// On Windows the console's Ctrl+C and Ctrl+Break come as SIGINT, and its
// closing (and the session's end) as SIGTERM; block() and unblockInChild()
// have nothing to do there.
class TerminationSignals {
public:
    // Blocks SIGTERM and SIGINT in the calling thread.
    static void block();
    // Unblocks them again; for a child process between fork and exec.
    static void unblockInChild();

    // Calls `received` with the signal number on `loop` for each signal.
    TerminationSignals(MainLoop& loop, std::function<void(int)> received);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the system refused to deliver them.
    bool active() const { return state_ != nullptr; }

    // What the system's side keeps (its own per system).
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace peakwell
