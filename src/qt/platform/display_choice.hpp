#pragma once

#include <optional>
#include <string>

namespace peakwell::ui {

// A display the environment names (DISPLAY or WAYLAND_DISPLAY): its name and
// whether a display server let the program in there.
struct DisplayProbe {
    std::string name;
    bool answers = false;
};

// How the program reaches a display.
struct DisplayChoice {
    // The value for QT_QPA_PLATFORM; nothing leaves Qt's own choice.
    std::optional<std::string> qtPlatform;
    // What the user is told on standard error (one line, without the
    // program's name) when the program runs without windows; empty otherwise.
    std::string notice;
};

// The choice for the displays the environment names (nothing for a variable
// that is unset or empty). Qt gets a display that answers: its own choice
// when every named display answers, the one that answers when only one does.
// When none is named or none answers, the program runs without windows
// (Qt's offscreen platform) and keeps receiving and sharing meters, which a
// session without a display (a service, an SSH login whose forwarded display
// has gone) still wants.
DisplayChoice chooseDisplay(const std::optional<DisplayProbe>& x11, const std::optional<DisplayProbe>& wayland);

// Unless the user set QT_QPA_PLATFORM (which stands), reads DISPLAY and
// WAYLAND_DISPLAY, asks each named display whether it answers, and sets
// QT_QPA_PLATFORM for the choice; call before the application object
// exists. Qt aborts the process when the display it picks does not answer,
// so nothing is left for it to find out. Returns the notice for the user.
std::string chooseDisplayForQt();

}  // namespace peakwell::ui
