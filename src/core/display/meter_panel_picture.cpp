/*
 * Flattens a composed picture into one list of drawing commands, and compares two pictures to find
 * what has to be painted again. The comparison first asks whether everything but the strips'
 * values is equal; only then can strips be matched by position and asked for their own changed
 * parts. Drawing and comparing share each placed strip's kept meter, so it is worked out once per
 * strip and size.
 */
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
    // This clip, the background and the closing PopClip are the 3 fixed commands in the reserved
    // count. The push and the pop must stay paired, or the clip would leak into whatever is
    // appended next.
    into.push_back(PushClip{panel, cornerRadius});
    into.push_back(FillRoundedRect{panel, cornerRadius, background});
    into.insert(into.end(), chrome.begin(), chrome.end());
    for (const auto& placed : scales) {
        placed.scale.appendDrawing(into, placed.frame.size(), placed.frame.x, placed.frame.y);
    }
    for (const auto& placed : strips) {
        placed.strip.appendDrawing(into, placed.frame.size(), placed.meter(), placed.frame.x, placed.frame.y,
                                   MeterStrip::Layer::all);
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
    // The counts were found equal above, so the index is valid in both lists.
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (strips[i].frame != other.strips[i].frame) return false;
    }
    return true;
}

namespace {

// The smallest rectangle around both: {0, 0, 2, 2} and {5, 1, 1, 4} give {0, 0, 6, 5}.
Rect united(const Rect& a, const Rect& b) {
    const double left = std::min(a.minX(), b.minX());
    const double top = std::min(a.minY(), b.minY());
    return {left, top, std::max(a.maxX(), b.maxX()) - left, std::max(a.maxY(), b.maxY()) - top};
}

}  // namespace

PanelRedraw redrawOf(const MeterPanelPicture& before, const MeterPanelPicture& after) {
    if (!before.sameFrameworkAs(after)) return {{after.bounds()}, {}, true};
    PanelRedraw redraw;
    std::optional<Rect> changed;
    // Equal frameworks guarantee as many strips in the same places, so strips with the same index
    // can be compared directly.
    for (std::size_t i = 0; i < after.strips.size(); ++i) {
        const PlacedMeterStrip& placed = after.strips[i];
        if (before.strips[i].strip == placed.strip) continue;
        if (!placed.strip.sameFixedLayerAs(before.strips[i].strip)) redraw.fixedLayerChanged = true;
        const PlacedMeterStrip& was = before.strips[i];
        // The strip answers in its own coordinates; adding the frame's origin turns each part into
        // panel coordinates before it is merged.
        for (Rect part : placed.strip.changedParts(was.strip, placed.frame.size(), was.meter(), placed.meter())) {
            part.x += placed.frame.x;
            part.y += placed.frame.y;
            changed = changed ? united(*changed, part) : part;
            redraw.parts.push_back(part);
        }
    }
    if (changed) redraw.regions.push_back(*changed);
    return redraw;
}

}  // namespace peakwell
