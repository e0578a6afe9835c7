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

struct TerminationSignals::State {
    int descriptor = -1;
    Cancellable watch;

    ~State() {
        watch.cancel();
        if (descriptor >= 0) ::close(descriptor);
    }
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
    const sigset_t set = terminationSet();
    const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return;
    state_ = std::make_shared<State>();
    state_->descriptor = fd;
    state_->watch = loop.watchReadable(fd, [fd, received = std::move(received)] {
        signalfd_siginfo info{};
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            received(static_cast<int>(info.ssi_signo));
        }
    });
}

TerminationSignals::~TerminationSignals() = default;

}  // namespace peakwell
