#include "core/platform/posix/signal_descriptor.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/platform/posix/descriptor_flags.hpp"

namespace peakwell {

struct SignalDescriptor::State {
    sigset_t set{};
    int pipe[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    std::thread waiter;

    // Waits for the set's signals (blocked here as everywhere, so they wait
    // for sigwait) and writes each number into the pipe.
    void wait() {
        for (;;) {
            int number = 0;
            if (::sigwait(&set, &number) != 0) continue;
            if (stopping) return;
            [[maybe_unused]] const auto written = ::write(pipe[1], &number, sizeof number);
        }
    }
};

SignalDescriptor::SignalDescriptor(const sigset_t& set) : state_(std::make_unique<State>()) {
    state_->set = set;
    if (!descriptor_flags::newPipe(state_->pipe)) return;
    // The thread inherits this mask: the set stays blocked there too.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    State* state = state_.get();
    state_->waiter = std::thread([state] { state->wait(); });
}

SignalDescriptor::~SignalDescriptor() {
    if (state_->waiter.joinable()) {
        // One of the set's own signals, sent to the waiting thread alone,
        // ends its wait.
        state_->stopping = true;
        for (int number = 1; number < NSIG; ++number) {
            if (::sigismember(&state_->set, number) == 1) {
                ::pthread_kill(state_->waiter.native_handle(), number);
                break;
            }
        }
        state_->waiter.join();
    }
    for (const int fd : state_->pipe) {
        if (fd >= 0) ::close(fd);
    }
}

int SignalDescriptor::descriptor() const { return state_->waiter.joinable() ? state_->pipe[0] : -1; }

std::vector<int> SignalDescriptor::take() {
    std::vector<int> signals;
    int number = 0;
    while (::read(state_->pipe[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number)) {
        signals.push_back(number);
    }
    return signals;
}

}  // namespace peakwell
