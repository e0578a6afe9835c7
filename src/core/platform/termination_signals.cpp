/*
 * Takes SIGTERM and SIGINT from a signalfd that the main loop watches, so the callback runs as
 * plain loop work and not inside a signal handler. Blocking, unblocking and the descriptor share
 * one signal set, which keeps them in step.
 */
#include "core/platform/termination_signals.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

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

void TerminationSignals::block() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The signal mask survives exec, so a program started without this call would begin with both
// signals blocked.
void TerminationSignals::unblockInChild() {
    const sigset_t set = terminationSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(MainLoop& loop, std::function<void(int)> received) {
    const sigset_t set = terminationSet();
    descriptor_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor_ < 0) return;
    const int fd = descriptor_;
    watch_ = loop.watchReadable(fd, [fd, received = std::move(received)] {
        signalfd_siginfo info{};
        // Both signals may be pending at one wake-up; the non-blocking read fails once none is
        // left, which ends the loop.
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            received(static_cast<int>(info.ssi_signo));
        }
    });
}

TerminationSignals::~TerminationSignals() {
    watch_.cancel();
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace peakwell
