/*
 * Flattens a laid-out panel picture into a single list of elements and sorts it into reading
 * order. Elements are gathered kind by kind, so their final order comes from the sort alone. Only
 * strips fill in a value; the other kinds leave it empty.
 */
#include "core/display/panel_accessible_element.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/display/meter_panel_picture.hpp"
#include "core/meters/channel_group.hpp"

namespace peakwell {
namespace {

// Frames of one line of the panel share their top edge up to rounding;
// an eighth of a point tells lines apart.
long long line(double y) { return std::llround(y * 8); }

}  // namespace

std::vector<PanelAccessibleElement> PanelAccessibleElement::of(const MeterPanelPicture& picture) {
    using Role = PanelAccessibleElement::Role;
    std::vector<PanelAccessibleElement> elements;
    elements.reserve(picture.strips.size() + picture.scales.size() + picture.headings.size() + 1);
    if (picture.deviceName) {
        elements.push_back({Role::staticText, "device name", picture.deviceName->frame, picture.deviceName->text, {}});
    }
    for (const auto& heading : picture.headings) {
        elements.push_back({Role::heading, "heading " + heading.text, heading.frame, heading.text, {}});
    }
    // The scales share one name, so the index tells their keys apart; a key stays with its scale
    // only while the picture keeps their order.
    for (std::size_t i = 0; i < picture.scales.size(); ++i) {
        elements.push_back({Role::scale,
                            "scale " + std::to_string(i),
                            picture.scales[i].frame,
                            std::string(MeterScale::accessibilityLabel),
                            {}});
    }
    for (const auto& placed : picture.strips) {
        const MeterStrip& strip = placed.strip;
        elements.push_back(
            {Role::strip,
             "strip " + std::string(channel_group::rawValue(strip.group)) + " " + std::to_string(strip.number),
             placed.frame, strip.accessibilityLabel(), strip.accessibilityValue()});
    }
    // Stable, so elements on the same line with the same x keep the order in which they were
    // gathered.
    std::stable_sort(
        elements.begin(), elements.end(), [](const PanelAccessibleElement& a, const PanelAccessibleElement& b) {
            // Comparing rounded lines keeps the ordering consistent, which a tolerance test
            // between two y values would not. Tops of 10.0 and 10.05 both round to 80, so x
            // decides.
            return std::make_tuple(line(a.frame.y), a.frame.x) < std::make_tuple(line(b.frame.y), b.frame.x);
        });
    return elements;
}

}  // namespace peakwell
