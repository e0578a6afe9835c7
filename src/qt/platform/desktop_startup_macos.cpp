#include "qt/platform/desktop_startup.hpp"

namespace peakwell::ui {

// Qt's Cocoa platform needs no choice: a logged-in Mac always has its
// window server, and there is neither DISPLAY nor an X server to ask.
std::string prepareDesktopForQt() { return {}; }

}  // namespace peakwell::ui
