#pragma once

#include <memory>

#include "core/platform/main_loop.hpp"

namespace peakwell {

// A real-time main loop on poll(), for the tools and socket tests. Timers
// use the system's monotonic clock. post() may be called from any thread;
// everything else belongs to the thread that runs the loop.
class PollMainLoop final : public MainLoop {
public:
    PollMainLoop();
    ~PollMainLoop() override;
    PollMainLoop(const PollMainLoop&) = delete;
    PollMainLoop& operator=(const PollMainLoop&) = delete;

    const Clock& clock() const override;
    void post(std::function<void()> work) override;
    Cancellable runAfter(double seconds, std::function<void()> work) override;
    Cancellable repeatEvery(double seconds, std::function<void()> work) override;
    Cancellable watchReadable(int fd, std::function<void()> ready) override;
    Cancellable watchWritable(int fd, std::function<void()> ready) override;

    // Runs until stop() is called (from the loop's own work or another thread).
    void run();
    // Runs for at most `seconds`, or until stop().
    void runFor(double seconds);
    // Runs until `done()` answers true or `seconds` pass; returns done().
    bool runUntil(const std::function<bool()>& done, double seconds);
    void stop();

private:
    struct State;
    bool turn(double until);  // one poll round; false once stopped
    std::shared_ptr<State> state_;
};

}  // namespace peakwell
