/*
 * Runs the loop in turns: each sleeps in poll() until a descriptor is ready, a wake-up arrives or
 * the next deadline comes, then runs descriptor callbacks, posted work and due timers, in that
 * order. Other threads reach it through the locked queue, the atomic stop flag and the wake pipe,
 * which ends a sleep early.
 */
#include "core/platform/poll_main_loop.hpp"

#include "core/platform/native_socket.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <mutex>
#include <vector>

#include "core/platform/descriptor_watchers.hpp"
#include "core/platform/timer_queue.hpp"
#include "core/platform/wake_pipe.hpp"

namespace peakwell {

struct PollMainLoop::State {
    SystemClock clock;
    TimerQueue timers;
    DescriptorWatchers descriptors;
    std::mutex postedMutex;  // guards `posted`, filled from any thread
    std::vector<std::function<void()>> posted;
    WakePipe wake;
    std::atomic<bool> stopped{false};
};

PollMainLoop::PollMainLoop() : state_(std::make_shared<State>()) {}

// The wake-up pipe closes with the state, which a running turn keeps alive.
PollMainLoop::~PollMainLoop() = default;

const Clock& PollMainLoop::clock() const { return state_->clock; }

// The work is queued before the wake-up, so the turn it wakes finds it. A post that lands after
// turn() has looked at the queue still cuts the sleep short.
void PollMainLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(state_->postedMutex);
        state_->posted.push_back(std::move(work));
    }
    state_->wake.wakeUp();
}

Cancellable PollMainLoop::runAfter(double seconds, std::function<void()> work) {
    const auto id = state_->timers.add(state_->clock.now() + std::max(seconds, 0.0), 0, std::move(work));
    // The token holds the state weakly, so it may outlive the loop; cancelling then does nothing.
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->timers.remove(id);
    });
}

Cancellable PollMainLoop::repeatEvery(double seconds, std::function<void()> work) {
    const auto id = state_->timers.add(state_->clock.now() + seconds, seconds, std::move(work));
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->timers.remove(id);
    });
}

Cancellable PollMainLoop::watchReadable(int fd, std::function<void()> ready) {
    const auto id = state_->descriptors.add(fd, POLLIN, std::move(ready));
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->descriptors.remove(id);
    });
}

Cancellable PollMainLoop::watchWritable(int fd, std::function<void()> ready) {
    const auto id = state_->descriptors.add(fd, POLLOUT, std::move(ready));
    return Cancellable([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->descriptors.remove(id);
    });
}

bool PollMainLoop::turn(double until) {
    // This copy keeps the state alive if a callback destroys the loop during the turn.
    auto state = state_;
    if (state->stopped) return false;

    double now = state->clock.now();
    double wakeAt = until;
    if (auto next = state->timers.nextDeadline()) wakeAt = std::min(wakeAt, *next);
    {
        std::lock_guard lock(state->postedMutex);
        if (!state->posted.empty()) wakeAt = now;
    }
    const double wait = std::max(wakeAt - now, 0.0);
    // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the deadline. The cap of
    // one hour keeps the value within an int; waking early only costs another turn.
    const int timeoutMs = static_cast<int>(std::min(std::ceil(wait * 1000.0), 3'600'000.0));

    std::vector<pollfd> set;
    // The wake pipe takes index 0, so the watched descriptors start at 1, as dispatch() is told
    // below.
    set.push_back(native_socket::pollEntry(state->wake.readEnd(), POLLIN));
    state->descriptors.appendPollSet(set);
    const int ready = native_socket::poll(set.data(), set.size(), timeoutMs);
    if (ready > 0) {
        if (set[0].revents != 0) state->wake.drain();
        state->descriptors.dispatch(set, 1);
    }

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(state->postedMutex);
        // Taking the whole batch lets the work run without the lock, so it may call post() itself.
        // What it posts waits for the next turn, which then does not sleep.
        posted.swap(state->posted);
    }
    for (std::size_t i = 0; i < posted.size(); ++i) {
        if (state->stopped) {
            // Work not yet run stays queued, ahead of anything posted since.
            std::lock_guard lock(state->postedMutex);
            // If b in the batch a, b, c stops the loop and d has been posted meanwhile, the check
            // at i = 2 puts c back and the queue reads c, d.
            state->posted.insert(state->posted.begin(),
                                 std::make_move_iterator(posted.begin() + static_cast<std::ptrdiff_t>(i)),
                                 std::make_move_iterator(posted.end()));
            return false;
        }
        posted[i]();
    }

    // Read again because the callbacks above took time, then held fixed while the timers run. They
    // are taken one by one, so those left after a stop() stay queued.
    now = state->clock.now();
    while (!state->stopped) {
        auto due = state->timers.takeDue(now, now);
        if (!due) break;
        (*due->work)();
    }
    return !state->stopped;
}

void PollMainLoop::run() {
    // Clears an earlier stop, so a loop can be run again; only a stop() made from here on ends
    // this run.
    state_->stopped = false;
    while (turn(state_->clock.now() + 3600.0)) {
    }
}

void PollMainLoop::runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

// `done` is asked before the first turn, after each completed one and once more for the result, so
// it must bear repeated calls. With `seconds` at 0 no turn runs.
bool PollMainLoop::runUntil(const std::function<bool()>& done, double seconds) {
    state_->stopped = false;
    const double until = state_->clock.now() + seconds;
    while (!done() && state_->clock.now() < until) {
        if (!turn(until)) break;
    }
    return done();
}

void PollMainLoop::stop() {
    // Set before the wake-up, so the turn that wakes sees it.
    state_->stopped = true;
    state_->wake.wakeUp();
}

}  // namespace peakwell
