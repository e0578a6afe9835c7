#pragma once

#include "core/platform/geometry.hpp"

namespace peakwell {

// One screen of the desktop in window-manager coordinates: origin at the
// bottom-left of the primary screen, y upwards, in points.
struct DisplayScreen {
    Rect frame;         // the whole screen
    Rect visibleFrame;  // without panels and docks
    bool operator==(const DisplayScreen&) const = default;
};

}  // namespace peakwell
