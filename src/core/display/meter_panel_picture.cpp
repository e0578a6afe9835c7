#include "core/display/meter_panel_picture.hpp"

namespace peakwell {

DisplayList MeterPanelPicture::displayList() const {
    DisplayList list;
    appendDisplayList(list);
    return list;
}

void MeterPanelPicture::appendDisplayList(DisplayList& into) const {
    const Rect panel = bounds();
    // At most 10 commands per scale and 11 per strip: one allocation.
    into.reserve(into.size() + 3 + chrome.size() + 10 * scales.size() + 11 * strips.size());
    into.push_back(PushClip{panel, cornerRadius});
    into.push_back(FillRoundedRect{panel, cornerRadius, background});
    into.insert(into.end(), chrome.begin(), chrome.end());
    for (const auto& placed : scales) {
        placed.scale.appendDrawing(into, placed.frame.size(), placed.frame.x, placed.frame.y);
    }
    for (const auto& placed : strips) {
        placed.strip.appendDrawing(into, placed.frame.size(), placed.frame.x, placed.frame.y);
    }
    into.push_back(PopClip{});
}

bool MeterPanelPicture::sameFrameworkAs(const MeterPanelPicture& other) const {
    if (size != other.size || stacked != other.stacked || layout != other.layout || rowHeight != other.rowHeight ||
        chrome != other.chrome || scales != other.scales || deviceName != other.deviceName ||
        headings != other.headings || viewChannelsButton != other.viewChannelsButton ||
        controlFrames != other.controlFrames || groupFrames != other.groupFrames ||
        strips.size() != other.strips.size()) {
        return false;
    }
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (strips[i].frame != other.strips[i].frame) return false;
    }
    return true;
}

std::vector<Rect> redrawRegions(const MeterPanelPicture& before, const MeterPanelPicture& after) {
    if (!before.sameFrameworkAs(after)) return {after.bounds()};
    std::vector<Rect> regions;
    for (std::size_t i = 0; i < after.strips.size(); ++i) {
        if (before.strips[i].strip != after.strips[i].strip) regions.push_back(after.strips[i].frame);
    }
    return regions;
}

}  // namespace peakwell
