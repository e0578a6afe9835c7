#pragma once

#include "core/platform/geometry.hpp"
#include "core/shell/resize_edges.hpp"

namespace peakwell {

// A move or resize gesture in progress, from mouse-down to mouse-up.
struct WindowDrag {
    ResizeEdges edges;  // empty: the gesture moves the window
    Point startPoint;   // the pointer at mouse-down, screen coordinates
    Rect startFrame;    // the window frame at mouse-down
    bool operator==(const WindowDrag&) const = default;
};

}  // namespace peakwell
