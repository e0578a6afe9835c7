#pragma once

#include <memory>
#include <string>

#include "support/child_process.hpp"

namespace peakwell::testing {

// A virtual X server of the test's own: Xvfb picks a free display number
// itself (-displayfd), so tests never fight over one. Black root window,
// 24-bit colour, 96 dots per inch, no TCP listener. Stopped by its own
// process id when the object goes.
class XvfbDisplay {
public:
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Whether the server is up and announced its display.
    bool ok() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace peakwell::testing
