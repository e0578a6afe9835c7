/*
 * Delivers SIGTERM and SIGINT as ordinary calls on the main loop. block() has to run before other
 * threads start, because they inherit its mask. A child process inherits it as well, even through
 * exec, hence unblockInChild().
 */
#include "core/platform/termination_signals.hpp"

#include <signal.h>

#include "core/platform/posix/signal_descriptor.hpp"

namespace peakwell {
namespace {

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

struct TerminationSignals::State {
    SignalDescriptor signals{terminationSet()};
    Cancellable watch;

    // Runs before the members are destroyed, so the watch ends while its descriptor is still open.
    ~State() { watch.cancel(); }
};

void TerminationSignals::block() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TerminationSignals::unblockInChild() {
    const sigset_t set = terminationSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(MainLoop& loop, std::function<void(int)> received) {
    auto state = std::make_shared<State>();
    const int fd = state->signals.descriptor();
    if (fd < 0) return;
    // A plain pointer, as a shared one held by the watch would keep the state alive through
    // itself.
    State* signals = state.get();
    state->watch = loop.watchReadable(fd, [signals, received = std::move(received)] {
        for (const int number : signals->signals.take()) received(number);
    });
    state_ = std::move(state);
}

TerminationSignals::~TerminationSignals() = default;

}  // namespace peakwell
