#pragma once

#include <string>
#include <vector>

#include "core/platform/geometry.hpp"

namespace peakwell {

struct MeterPanelPicture;

// One thing of the painted meter panel that a screen reader can reach: the
// device name, a stacked group's heading, a scale column or a strip. The
// panel is painted as one surface, so these are all a screen reader finds
// in it; dividers and the other decorations are not among them.
struct PanelAccessibleElement {
    enum class Role { staticText, heading, scale, strip };

    Role role = Role::staticText;
    // The same for the same thing across layouts and readings ("strip Input 3",
    // "scale 0", "heading Input", "device name"), so an assistive
    // technology keeps following one strip while its values change.
    std::string key;
    // In the panel's coordinates (points, origin top-left, y down).
    Rect frame;
    // What the element is called: "Input channel 3", "Shared dBFS scale", the
    // heading's group, the device's full name.
    std::string name;
    // What it shows now; strips only ("-6.0 dBFS, fader +0.0 dB").
    std::string value;

    bool operator==(const PanelAccessibleElement&) const = default;

    // The elements of a picture in reading order: top to bottom, and left
    // to right within a line.
    static std::vector<PanelAccessibleElement> of(const MeterPanelPicture& picture);
};

}  // namespace peakwell
