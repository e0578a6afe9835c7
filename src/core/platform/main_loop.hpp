#pragma once

#include <functional>

#include "core/platform/cancellable.hpp"
#include "core/platform/clock.hpp"

namespace peakwell {

// The main thread's scheduler: everything the program does outside the UDP
// listener's queue runs from here. The application implements it on Qt's
// event loop, tools on poll(), and tests in virtual time.
//
// All callbacks run on the loop's thread. Destroying a returned token
// cancels the work; a cancelled callback never runs afterwards.
class MainLoop {
public:
    virtual ~MainLoop() = default;

    // The clock the loop's deadlines are measured on.
    virtual const Clock& clock() const = 0;

    // Runs `work` on a later turn of the loop, after the current event has
    // been handled. Safe to call from any thread.
    virtual void post(std::function<void()> work) = 0;

    // Runs `work` once, `seconds` from now (0 or less: on the next turn).
    virtual Cancellable runAfter(double seconds, std::function<void()> work) = 0;

    // Runs `work` every `seconds` until the token is dropped. The first run
    // is one interval from now.
    virtual Cancellable repeatEvery(double seconds, std::function<void()> work) = 0;

    // Calls `ready` whenever the descriptor is readable (or writable) until
    // the token is dropped. Level-triggered: it keeps firing while the
    // condition holds.
    virtual Cancellable watchReadable(int fd, std::function<void()> ready) = 0;
    virtual Cancellable watchWritable(int fd, std::function<void()> ready) = 0;

    double now() const { return clock().now(); }
};

}  // namespace peakwell
