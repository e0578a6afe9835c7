/*
 * Turns signals and typed lines into handler calls on the main loop. The signal handler writes the
 * signal number into a pipe, and a watch on the read end maps it to an action. Standard input is
 * watched only after readCommands(), and its bytes collect in the shared state until a line is
 * complete.
 */
#include "console_controls.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/posix/descriptor_flags.hpp"

namespace peakwell::sim {

namespace {

// The write end of the signal pipe. A signal handler can only reach the
// loop through something like this; it is written once, before any handler
// is installed.
volatile sig_atomic_t signalPipeWriteEnd = -1;

extern "C" void forwardSignal(int number) {
    // The handler may interrupt code that is about to read errno, so the value is put back
    // afterwards.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipeWriteEnd, &byte, 1);
    errno = saved;
}

}  // namespace

struct ConsoleControls::State {
    MainLoop& loop;
    Handlers handlers;
    // -1 marks an end that was not opened, which the destructor skips.
    int pipe[2] = {-1, -1};
    std::string problem;
    Cancellable signalWatch;
    Cancellable commandWatch;
    std::string pending;
};

ConsoleControls::ConsoleControls(MainLoop& loop, Handlers handlers)
    : state_(std::make_shared<State>(State{loop, std::move(handlers), {-1, -1}, {}, {}, {}, {}})) {
    auto& state = *state_;
    if (!descriptor_flags::newPipe(state.pipe)) {
        state.problem = std::strerror(errno);
        return;
    }
    // Must be set before the handlers below go in, as a signal may arrive at once.
    signalPipeWriteEnd = state.pipe[1];
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGUSR1, SIGUSR2, SIGHUP, SIGINT, SIGTERM}) {
        if (::sigaction(number, &action, nullptr) != 0) {
            state.problem = std::strerror(errno);
            return;
        }
    }
    const int readEnd = state.pipe[0];
    state.signalWatch = loop.watchReadable(readEnd, [readEnd, &state] {
        unsigned char number = 0;
        // Drains every signal queued so far; the read end has to be non-blocking, or the last read
        // would hold up the loop. SIGINT and SIGTERM fall to the default case.
        while (::read(readEnd, &number, 1) == 1) {
            switch (number) {
                case SIGUSR1: state.handlers.action(Action::toggleLevels); break;
                case SIGUSR2: state.handlers.action(Action::toggleSilent); break;
                case SIGHUP: state.handlers.action(Action::toggleConnection); break;
                default: state.handlers.action(Action::quit); break;
            }
        }
    });
}

ConsoleControls::~ConsoleControls() {
    // The watches go first, so the loop is not left watching a closed descriptor.
    state_->commandWatch.cancel();
    state_->signalWatch.cancel();
    for (int fd : state_->pipe) {
        if (fd >= 0) ::close(fd);
    }
}

bool ConsoleControls::active() const { return state_->problem.empty(); }
const std::string& ConsoleControls::problem() const { return state_->problem; }

void ConsoleControls::readCommands() {
    auto& state = *state_;
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    state.commandWatch = state.loop.watchReadable(STDIN_FILENO, [&state] {
        char chunk[512];
        const auto count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            // End of input: keep running without commands.
            state.loop.post([&state] { state.commandWatch.cancel(); });
            return;
        }
        if (count < 0) return;
        // Reads need not end at a line break: "levels o" followed by "ff", a break and "qu"
        // delivers "levels off" and keeps "qu" for the next read.
        state.pending.append(chunk, static_cast<std::size_t>(count));
        for (auto newline = state.pending.find('\n'); newline != std::string::npos;
             newline = state.pending.find('\n')) {
            const std::string line = state.pending.substr(0, newline);
            state.pending.erase(0, newline + 1);
            state.handlers.line(line);
        }
    });
}

}  // namespace peakwell::sim
