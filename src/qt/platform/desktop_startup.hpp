#pragma once

#include <string>

namespace peakwell::ui {

// Everything the desktop needs settled before the application object
// exists: on X11 and Wayland, which display Qt opens (the program runs
// without windows when none answers) and how Qt's X11 backend hands frames
// to the X server; on macOS nothing, since the window server is always
// there. Returns the notice for the user (one line, without the program's
// name), empty when there is nothing to say.
std::string prepareDesktopForQt();

}  // namespace peakwell::ui
