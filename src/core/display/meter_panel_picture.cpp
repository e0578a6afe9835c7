#include "core/display/meter_panel_picture.hpp"

#include <algorithm>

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

PanelRedraw redrawOf(const MeterPanelPicture& before, const MeterPanelPicture& after) {
    if (!before.sameFrameworkAs(after)) return {{after.bounds()}, true};
    PanelRedraw redraw;
    std::vector<Rect>& regions = redraw.regions;
    for (std::size_t i = 0; i < after.strips.size(); ++i) {
        const PlacedMeterStrip& placed = after.strips[i];
        if (before.strips[i].strip == placed.strip) continue;
        if (!placed.strip.sameFixedLayerAs(before.strips[i].strip)) redraw.fixedLayerChanged = true;
        for (Rect part : placed.strip.changedParts(before.strips[i].strip, placed.frame.size())) {
            part.x += placed.frame.x;
            part.y += placed.frame.y;
            // Parts at the same height (a bank row's meter areas, its level
            // lines) become one band from the first to the last: between
            // them lie only the gaps between strips and the dividers, which
            // cost less to paint again than a clip of many pieces.
            auto row = std::find_if(regions.begin(), regions.end(), [&](const Rect& region) {
                return region.y == part.y && region.height == part.height;
            });
            if (row == regions.end()) {
                regions.push_back(part);
                continue;
            }
            const double left = std::min(row->x, part.x);
            const double right = std::max(row->maxX(), part.maxX());
            row->x = left;
            row->width = right - left;
        }
    }
    return redraw;
}

}  // namespace peakwell
