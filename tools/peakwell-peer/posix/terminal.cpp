/*
 * Asks standard output about its terminal and turns process signals into callbacks on the main
 * loop. Events blocks the signals it wants, reads them through a descriptor that the loop watches,
 * and calls one function for a resize and another for an interrupt or termination request.
 */
#include "terminal.hpp"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/platform/posix/signal_descriptor.hpp"

namespace peakwell::terminal {

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<Size> outputSize() {
    winsize size{};
    // A width of 0 means the terminal does not know its size, so it counts as no answer.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return Size{size.ws_col, size.ws_row};
}

struct Events::State {
    std::unique_ptr<SignalDescriptor> signals;
    Cancellable watch;
};

Events::Events(MainLoop& loop, std::function<void()> ended, std::function<void()> resized)
    : state_(std::make_unique<State>()) {
    // A peer that goes away mid-write is a failed write, not the end of the program.
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGWINCH);
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return;
    state_->signals = std::make_unique<SignalDescriptor>(set);
    const int fd = state_->signals->descriptor();
    if (fd < 0) return;
    // The callback holds a plain pointer into state_, so the watch must be gone before the
    // SignalDescriptor is; the destructor cancels it first.
    SignalDescriptor* signals = state_->signals.get();
    state_->watch = loop.watchReadable(fd, [signals, ended = std::move(ended), resized = std::move(resized)] {
        for (const int number : signals->take()) {
            if (number == SIGWINCH) {
                resized();
            } else {
                ended();
            }
        }
    });
}

Events::~Events() { state_->watch.cancel(); }

}  // namespace peakwell::terminal
