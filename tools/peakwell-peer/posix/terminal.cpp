#include "terminal.hpp"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace peakwell::terminal {

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<Size> outputSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return Size{size.ws_col, size.ws_row};
}

struct Events::State {
    int descriptor = -1;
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
    const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return;
    state_->descriptor = fd;
    state_->watch = loop.watchReadable(fd, [fd, ended = std::move(ended), resized = std::move(resized)] {
        signalfd_siginfo info{};
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGWINCH) {
                resized();
            } else {
                ended();
            }
        }
    });
}

Events::~Events() {
    state_->watch.cancel();
    if (state_->descriptor >= 0) ::close(state_->descriptor);
}

}  // namespace peakwell::terminal
