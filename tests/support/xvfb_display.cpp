/*
 * Starts an Xvfb process and waits up to ten seconds for the display number it prints on its
 * standard output, from which the name is built.
 */
#include "support/xvfb_display.hpp"

#include <gtest/gtest.h>

namespace peakwell::testing {

XvfbDisplay::XvfbDisplay(int width, int height) : width_(width), height_(height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = std::make_unique<ChildProcess>("/usr/bin/Xvfb",
                                             std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-dpi",
                                                                      "96", "-br", "-nolisten", "tcp", "-noreset"},
                                             ChildProcess::Options{.environment = {}, .discardErrors = true});
    // The server writes its display number once it accepts clients.
    const auto number = server_->readLine(std::chrono::seconds(10));
    // A failure leaves name_ empty, which is what ok() reports.
    if (!number || number->empty()) {
        ADD_FAILURE() << "Xvfb did not announce a display";
        return;
    }
    name_ = ":" + *number;
}

// server_ is set even when no display was announced, so it needs no null check.
XvfbDisplay::~XvfbDisplay() { server_->stop(); }

}  // namespace peakwell::testing
