/*
 * Draws the column of dBFS marks and the two captions below it. The vertical positions come from
 * MeterStrip's own heights, insets and level mapping, so a mark lines up with the same level in a
 * strip of equal height. A change to how a full strip divides its height has to be repeated here.
 */
#include "core/display/meter_scale.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/display/meter_palette.hpp"
#include "core/display/meter_strip.hpp"

namespace peakwell {

namespace {

constexpr double spacing = MeterStrip::partSpacing;
constexpr double captionLineHeight = MeterStrip::readoutLineHeight;

}  // namespace

// Uses the same sums as MeterStrip::parts with full readouts: one line above, two below, each with
// its spacing. A column too short for them gets an area of height 0.
Rect MeterScale::drawingArea(Size size) {
    const double top = MeterStrip::channelNumberHeight + spacing;
    const double bottomParts = 2 * (spacing + captionLineHeight);
    return {0, top, size.width, std::max(size.height - top - bottomParts, 0.0)};
}

Rect MeterScale::track(Size size) {
    const Rect area = drawingArea(size);
    return {0, area.y + MeterStrip::trackInset, size.width, std::max(area.height - 2 * MeterStrip::trackInset, 1.0)};
}

// Only the magnitude is used, so this suits marks at or below zero: -12 gives a minus sign and 12,
// and -0.4 rounds to a plain "0" without a sign.
std::string MeterScale::markLabel(double dbfs) {
    const long magnitude = std::lround(std::fabs(dbfs));
    if (magnitude == 0) return "0";
    return "\u2212" + std::to_string(magnitude);
}

DisplayList MeterScale::draw(Size size) const {
    DisplayList list;
    appendDrawing(list, size);
    return list;
}

void MeterScale::appendDrawing(DisplayList& into, Size size, double dx, double dy) const {
    const Rect area = drawingArea(size);
    const Rect meterTrack = track(size);
    const double right = size.width - labelTrailingInset;
    for (const double mark : marks) {
        // Measured up from the track's bottom: on a track 100 high, -12 has the fraction 48 / 60 =
        // 0.8 and lies 20 below the top.
        const double y = meterTrack.maxY() - MeterStrip::meterFraction(mark) * meterTrack.height;
        into.push_back(DrawText{.text = markLabel(mark),
                                .font = TextFont::monospaced(7),
                                .color = meter_palette::scaleLabel,
                                .position = {right + dx, y + dy},
                                .anchor = TextAnchor::trailing});
        into.push_back(FillRect{{size.width - 4 + dx, y + dy, 3, 1}, meter_palette::scaleTick});
    }
    const double dbfsLine = area.maxY() + spacing;
    const double dbLine = dbfsLine + captionLineHeight + spacing;
    // Keeps the width from going negative when the column is narrower than the inset.
    const double captionWidth = std::max(right, 0.0);
    into.push_back(DrawText{.text = "dBFS",
                            .font = TextFont::monospaced(8),
                            .color = meter_palette::dbfsCaption,
                            .position = {right + dx, dbfsLine + captionLineHeight / 2 + dy},
                            .anchor = TextAnchor::trailing,
                            .maxWidth = captionWidth});
    into.push_back(DrawText{.text = "dB",
                            .font = TextFont::monospaced(8),
                            .color = meter_palette::dbCaption,
                            .position = {right + dx, dbLine + captionLineHeight / 2 + dy},
                            .anchor = TextAnchor::trailing,
                            .maxWidth = captionWidth});
}

}  // namespace peakwell
