#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/platform/main_loop.hpp"

// What the companion asks of the terminal it runs in; one implementation per
// system (posix/, windows/).
namespace peakwell::terminal {

// Whether standard output is a terminal that takes ANSI escape sequences (on
// Windows a console, which is switched to them here).
bool outputIsTerminal();

struct Size {
    int columns = 0;
    int rows = 0;
};
// The terminal's size, when standard output is one and it says.
std::optional<Size> outputSize();

// The program's end (Ctrl+C, a termination request, the console closing) and
// the terminal's resizing, each delivered as work on the loop while the
// object lives.
class Events {
public:
    Events(MainLoop& loop, std::function<void()> ended, std::function<void()> resized);
    ~Events();
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace peakwell::terminal
