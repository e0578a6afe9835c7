#pragma once

#include <optional>
#include <string>

#include "core/display/draw_command.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

// A drawing written out as a standalone SVG document of `size` (user units
// = pixels, origin top-left, y down), each command one shape in painting
// order. Plain SVG 1.1 shapes and attributes only, so every renderer draws
// the same picture. Fills only: a drawing with text or clips has no SVG form
// here (text would depend on the reader's fonts), and gives nothing.
std::optional<std::string> svgDocument(const DisplayList& drawing, Size size);

}  // namespace peakwell
