/*
 * Has the kernel queue blocked signals on a descriptor, which the constructor opens and take()
 * empties. A signal left unblocked would take its ordinary action instead of arriving here.
 */
#include "core/platform/posix/signal_descriptor.hpp"

#include <sys/signalfd.h>
#include <unistd.h>

namespace peakwell {

struct SignalDescriptor::State {
    int fd = -1;
};

SignalDescriptor::SignalDescriptor(const sigset_t& set) : state_(std::make_unique<State>()) {
    state_->fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalDescriptor::~SignalDescriptor() {
    if (state_->fd >= 0) ::close(state_->fd);
}

int SignalDescriptor::descriptor() const { return state_->fd; }

std::vector<int> SignalDescriptor::take() {
    std::vector<int> signals;
    signalfd_siginfo info{};
    // Non-blocking: once nothing is pending the read fails, which ends the loop.
    while (::read(state_->fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        signals.push_back(static_cast<int>(info.ssi_signo));
    }
    return signals;
}

}  // namespace peakwell
