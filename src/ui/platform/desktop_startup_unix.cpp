/*
 * Makes two start-up choices in order, display before X11 frame transport, and returns the first
 * one's notice.
 */
#include "ui/platform/desktop_startup.hpp"
#include "ui/platform/display_choice.hpp"
#include "ui/platform/x11_frame_transport.hpp"

namespace peakwell::ui {

std::string prepareDesktopForQt() {
    std::string notice = chooseDisplayForQt();
    chooseX11FrameTransport();
    return notice;
}

}  // namespace peakwell::ui
