#pragma once

#include "core/platform/geometry.hpp"

namespace peakwell {

// What the meter window tells its owner about changes of its frame and
// screen. The toolkit adapter reports them through the window; a window
// without a delegate reports nothing (during start-up, for example).
class MeterWindowDelegate {
public:
    virtual ~MeterWindowDelegate() = default;
    virtual void windowDidMove() = 0;
    virtual void windowWillClose() = 0;
    // The size the window may take for a size the platform proposes.
    virtual Size windowWillResize(Size proposed) = 0;
    virtual void windowDidResize() = 0;
    virtual void windowDidChangeScreen() = 0;
};

}  // namespace peakwell
