#include "console_controls.hpp"

#include <windows.h>

#include <thread>

#include "core/platform/termination_signals.hpp"

namespace peakwell::sim {

// Windows has no signals to toggle with; Ctrl+C and the console's closing
// end the simulator. Standard input (a console or a pipe) cannot be polled
// with sockets, so a thread of its own reads it and posts each line.
struct ConsoleControls::State {
    State(MainLoop& loop, Handlers handlers)
        : loop(loop),
          handlers(std::move(handlers)),
          signals(loop, [this](int) { this->handlers.action(Action::quit); }) {}

    MainLoop& loop;
    Handlers handlers;
    TerminationSignals signals;
    std::string problem;
};

ConsoleControls::ConsoleControls(MainLoop& loop, Handlers handlers)
    : state_(std::make_shared<State>(loop, std::move(handlers))) {
    if (!state_->signals.active()) state_->problem = "the console's control handler was refused";
}

ConsoleControls::~ConsoleControls() = default;

bool ConsoleControls::active() const { return state_->problem.empty(); }
const std::string& ConsoleControls::problem() const { return state_->problem; }

void ConsoleControls::readCommands() {
    // The reader may stay blocked in ReadFile until the process ends, so it
    // is detached and reaches the state only while the state lives.
    std::thread([weak = std::weak_ptr<State>(state_)] {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        std::string pending;
        char chunk[512];
        DWORD count = 0;
        while (::ReadFile(input, chunk, sizeof chunk, &count, nullptr) && count > 0) {
            pending.append(chunk, count);
            for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                auto owner = weak.lock();
                if (!owner) return;
                owner->loop.post([weak, line = std::move(line)] {
                    if (auto state = weak.lock()) state->handlers.line(line);
                });
            }
        }
    }).detach();
}

}  // namespace peakwell::sim
