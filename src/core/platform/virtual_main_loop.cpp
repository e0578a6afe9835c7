/*
 * Runs a main loop on a manual clock, so tests of timed work need not wait. Posted, delayed and
 * repeating work all enter one timer queue; advancing takes it in deadline order and sets the
 * clock to each deadline before running the work. Descriptors are polled before each take. Work
 * runs with the mutex released, so it may post or cancel.
 */
#include "core/platform/virtual_main_loop.hpp"

#include "core/platform/native_socket.hpp"

#include "core/platform/descriptor_watchers.hpp"

namespace peakwell {

// Cancel tokens hold this weakly, so one that outlives the loop does nothing. The mutex does not
// cover the descriptors, so watches belong on the loop's own thread.
struct VirtualMainLoop::State {
    mutable std::mutex mutex;  // guards `timers` for post() from other threads
    TimerQueue timers;
    DescriptorWatchers descriptors;
};

VirtualMainLoop::VirtualMainLoop(double start)
    : clock_(std::make_shared<ManualClock>(start)), state_(std::make_shared<State>()) {}

VirtualMainLoop::~VirtualMainLoop() = default;

void VirtualMainLoop::post(std::function<void()> work) {
    std::lock_guard lock(state_->mutex);
    state_->timers.add(clock_->now(), 0, std::move(work));
}

Cancellable VirtualMainLoop::runAfter(double seconds, std::function<void()> work) {
    TimerQueue::Id id;
    {
        std::lock_guard lock(state_->mutex);
        // A negative delay counts as zero, which keeps the deadline from falling before the
        // current time.
        id = state_->timers.add(clock_->now() + (seconds > 0 ? seconds : 0), 0, std::move(work));
    }
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->timers.remove(id);
        }
    });
}

Cancellable VirtualMainLoop::repeatEvery(double seconds, std::function<void()> work) {
    TimerQueue::Id id;
    {
        std::lock_guard lock(state_->mutex);
        // The first run comes one full period from now. The period is not clamped, and the queue
        // repeats only intervals above zero, so a zero period runs once.
        id = state_->timers.add(clock_->now() + seconds, seconds, std::move(work));
    }
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->timers.remove(id);
        }
    });
}

Cancellable VirtualMainLoop::watch(int fd, short events, std::function<void()> ready) {
    const auto id = state_->descriptors.add(fd, events, std::move(ready));
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->descriptors.remove(id);
    });
}

Cancellable VirtualMainLoop::watchReadable(int fd, std::function<void()> ready) {
    return watch(fd, POLLIN, std::move(ready));
}

Cancellable VirtualMainLoop::watchWritable(int fd, std::function<void()> ready) {
    return watch(fd, POLLOUT, std::move(ready));
}

void VirtualMainLoop::pollDescriptors() {
    if (state_->descriptors.empty()) return;
    std::vector<pollfd> set;
    state_->descriptors.appendPollSet(set);
    // The zero timeout makes this a check of what is ready now, never a wait in real time.
    if (!set.empty() && native_socket::poll(set.data(), set.size(), 0) > 0) state_->descriptors.dispatch(set, 0);
}

void VirtualMainLoop::advance(double seconds) {
    const double target = clock_->now() + (seconds > 0 ? seconds : 0);
    auto state = state_;  // keeps the queues alive even if work destroys the loop's users
    for (;;) {
        pollDescriptors();
        std::optional<TimerQueue::Due> due;
        {
            std::lock_guard lock(state->mutex);
            // No current time is passed, so missed intervals are not skipped: a one-second repeat
            // added at 0 runs at 1, 2 and 3 during an advance of 3.
            due = state->timers.takeDue(target);
        }
        if (!due) break;
        // Work may itself advance the loop, so the clock can already be past this deadline and
        // must not be set back.
        if (due->deadline > clock_->now()) clock_->set(due->deadline);
        (*due->work)();
    }
    // Covers the time after the last due work: from 0, advancing by 5 with one timer at 3 runs it
    // at 3 and ends at 5.
    if (target > clock_->now()) clock_->set(target);
}

// Work posted by the work being run is due at the same time, so it runs within this call too.
void VirtualMainLoop::runDue() { advance(0); }

std::size_t VirtualMainLoop::pendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->timers.size();
}

}  // namespace peakwell
