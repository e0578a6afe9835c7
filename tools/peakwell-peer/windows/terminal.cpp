#include "terminal.hpp"

#include <windows.h>

#include "core/platform/termination_signals.hpp"

namespace peakwell::terminal {

bool outputIsTerminal() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || !::GetConsoleMode(output, &mode)) return false;
    return ::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT) != 0;
}

std::optional<Size> outputSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns <= 0) return std::nullopt;
    return Size{columns, rows};
}

// The console tells of no resizing to a program that does not read its
// input events; the screen takes the new size at its next redraw.
struct Events::State {
    State(MainLoop& loop, std::function<void()> ended) : signals(loop, [ended = std::move(ended)](int) { ended(); }) {}
    TerminationSignals signals;
};

Events::Events(MainLoop& loop, std::function<void()> ended, std::function<void()>)
    : state_(std::make_unique<State>(loop, std::move(ended))) {}

Events::~Events() = default;

}  // namespace peakwell::terminal
