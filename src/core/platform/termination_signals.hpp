#pragma once

#include <functional>

#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// SIGTERM and SIGINT delivered as ordinary work on the main loop, so the
// program can save its state and end cleanly. The signals are blocked in
// the calling thread and read from a signal descriptor; block them before
// any other thread starts (threads inherit the mask), that is first thing
// in main(). Child processes should unblock them again (unblockInChild).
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

    // False when the system refused a signal descriptor.
    bool active() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
    Cancellable watch_;
};

}  // namespace peakwell
