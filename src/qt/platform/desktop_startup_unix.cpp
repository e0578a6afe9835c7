/*
 * Settles the display first and then the X11 frame transport, returning only the display choice's
 * notice.
 */
#include "qt/platform/desktop_startup.hpp"
#include "qt/platform/display_choice.hpp"
#include "qt/platform/x11_frame_transport.hpp"

namespace peakwell::ui {

std::string prepareDesktopForQt() {
    std::string notice = chooseDisplayForQt();
    chooseX11FrameTransport();
    return notice;
}

}  // namespace peakwell::ui
