#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/platform/main_loop.hpp"

namespace peakwell::sim {

// What the simulator takes from the console besides its options, delivered
// as work on the loop while the object lives: the requests to end (Ctrl+C, a
// termination request, the console closing), the toggles some systems send
// as signals (SIGUSR1 levels, SIGUSR2 silence, SIGHUP the connection), and,
// when asked for, the lines of standard input. One implementation per system
// (posix/, windows/).
class ConsoleControls {
public:
    enum class Action { toggleLevels, toggleSilent, toggleConnection, quit };

    struct Handlers {
        std::function<void(Action)> action;
        // Each complete line of standard input, without its line break.
        std::function<void(const std::string&)> line;
    };

    ConsoleControls(MainLoop& loop, Handlers handlers);
    ~ConsoleControls();
    ConsoleControls(const ConsoleControls&) = delete;
    ConsoleControls& operator=(const ConsoleControls&) = delete;

    // False with a message when the console's requests cannot be received.
    bool active() const;
    const std::string& problem() const;

    // Starts reading commands from standard input; at its end the simulator
    // keeps running without them.
    void readCommands();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace peakwell::sim
