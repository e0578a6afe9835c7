#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/platform/main_loop.hpp"
#include "core/platform/timer_queue.hpp"

namespace peakwell {

// A main loop in virtual time for tests: nothing runs until the test calls
// advance() or runDue(), and time moves only through them, so rules with
// delays and deadlines are checked without sleeping.
//
// Watched descriptors are polled (without waiting) at every step of
// advance() and runDue().
class VirtualMainLoop final : public MainLoop {
public:
    explicit VirtualMainLoop(double start = 1000.0);
    ~VirtualMainLoop() override;

    const Clock& clock() const override { return *clock_; }
    void post(std::function<void()> work) override;
    Cancellable runAfter(double seconds, std::function<void()> work) override;
    Cancellable repeatEvery(double seconds, std::function<void()> work) override;
    Cancellable watchReadable(int fd, std::function<void()> ready) override;
    Cancellable watchWritable(int fd, std::function<void()> ready) override;

    // Moves time forward by `seconds`, running every piece of work that falls
    // due on the way in deadline order, with the clock set to each deadline.
    void advance(double seconds);
    // Runs everything already due, including work posted meanwhile.
    void runDue();
    // Number of scheduled, not yet run, pieces of work (timers and posts).
    std::size_t pendingCount() const;

private:
    struct State;
    void pollDescriptors();
    Cancellable watch(int fd, short events, std::function<void()> ready);

    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<State> state_;
};

}  // namespace peakwell
