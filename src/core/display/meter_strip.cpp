/*
 * Works out and draws one channel's strip: number, track, level bar, peak line, fader marker and
 * value texts. A strip is first divided into lines and a meter area, then meter() turns the values
 * into rectangles, and the drawing and change-finding steps both work from those results. Drawing
 * is split into a fixed layer, which a front end may keep, and a values layer painted over it.
 * Geometry is in the strip's own coordinates until the offsets are added while drawing.
 */
#include "core/display/meter_strip.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/display/meter_palette.hpp"

namespace peakwell {

namespace {

constexpr const char* emDash = "\u2014";
constexpr const char* minusInfinity = "\u2212\u221e";

// Clamps to 0 … 1; not-a-number gives 0.
double unit(double value) {
    // std::clamp would hand not-a-number straight back, so it is caught first.
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

// printf's "%.1f" (or "%+.1f" when `signed`), independent of the process
// locale, with zero of either sign written as positive zero.
std::string oneDecimal(double value, bool alwaysSigned) {
    if (value == 0) value = 0.0;
    // The largest double has 309 digits before the point; with a sign, the point and one decimal
    // that makes 312 characters, so the conversion cannot run out of room.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    // std::to_chars writes a minus but never a plus, so 3 becomes "+3.0" only through this step.
    if (alwaysSigned && !std::signbit(value)) text.insert(text.begin(), '+');
    return text;
}

bool isMinusInfinity(double value) { return value == -std::numeric_limits<double>::infinity(); }

}  // namespace

// Maps -60 to 0 dBFS onto the track: -60 gives 0, -30 gives 0.5, and anything above 0 stays at 1.
// MeterScale places its marks with the same function.
double MeterStrip::meterFraction(double dbfs) { return unit((dbfs + 60) / 60); }

// Maps -65 to +6 dB onto the track, so 0 dB lies at 65 / 71, about 0.92. A missing fader shares
// the bottom position with the lowest values; the marker's colour tells them apart.
double MeterStrip::faderFraction(std::optional<double> db) {
    if (!db) return 0;
    return unit((*db + 65) / 71);
}

std::string MeterStrip::levelText(std::optional<double> dbfs) {
    if (!dbfs) return emDash;
    if (isMinusInfinity(*dbfs)) return minusInfinity;
    return oneDecimal(*dbfs, false);
}

// A missing fader gives no text at all and its line stays blank, whereas a missing level is shown
// as a dash.
std::optional<std::string> MeterStrip::faderText(std::optional<double> db) {
    if (!db) return std::nullopt;
    if (isMinusInfinity(*db)) return std::string(minusInfinity);
    return oneDecimal(*db, true);
}

// The text lines keep their fixed heights and the meter area takes the rest. In a strip too short
// for them the area shrinks to 0 and the lower lines extend past the strip's height.
MeterStrip::Parts MeterStrip::parts(Size size) const {
    Parts result;
    double top = 0;
    if (showsChannelNumber(readouts)) {
        result.numberLine = Rect{0, 0, size.width, channelNumberHeight};
        top = channelNumberHeight + partSpacing;
    }
    const bool full = readouts == MeterReadouts::full;
    const double below = full ? 2 * (partSpacing + readoutLineHeight) : 0;
    result.meterArea = {0, top, size.width, std::max(size.height - top - below, 0.0)};
    if (full) {
        result.levelLine = Rect{0, result.meterArea.maxY() + partSpacing, size.width, readoutLineHeight};
        result.faderLine = Rect{0, result.levelLine->maxY() + partSpacing, size.width, readoutLineHeight};
    }
    return result;
}

// The order of the limits matters: the ratio is capped, then raised to the compact width, and last
// held to the strip's width, which therefore wins. The result is relative to the meter area, so
// meter() still has to add the area's top.
Rect MeterStrip::track(Size meterArea, MeterReadouts readouts) {
    const double width = meterArea.width;
    double bar = std::min(MeterModel::meterWidthRatio * width, maximumMeterWidth);
    bar = std::max(bar, MeterModel::compactMeterWidth);
    bar = std::min(bar, width);
    double x = (width - bar) / 2;
    double shift = 0;
    // Narrow strips make room for the fader marker on the right. In a strip 8 wide, a wider bar is
    // cut to 3.2 and centred at 2.4, then moved left by 0.75 to 1.65. The shift is limited to x,
    // so the bar cannot leave the strip on the left.
    if (showsChannelNumber(readouts) && width < 10) {
        if (bar > 0.4 * width) {
            bar = 0.4 * width;
            x = (width - bar) / 2;
        }
        shift = -std::min(x, 0.75);
    }
    return {x + shift, trackInset, bar, std::max(meterArea.height - 2 * trackInset, 1.0)};
}

// The triangle's tip points at the track and its body extends to the right. A track of 7 centred
// in a strip of 20 ends at 13.5; with a gap of 2 there is room for 4.5, less than the preferred 6,
// so the marker is 4.5 wide.
std::optional<FillTriangle> MeterStrip::faderMarker(Rect track, double stripWidth, std::optional<double> db,
                                                    bool isMoving) {
    const bool narrow = stripWidth < 10;
    const double gap = narrow ? 0.4 : std::min(0.3 * track.width, 2.0);
    const double room = stripWidth - track.maxX() - gap;
    const double preferred = std::clamp(track.width * 6 / 7, 2.5, 6.0);
    const double size = std::min(preferred, room);
    // Too little room means no marker rather than an unreadably small one. Written as a negated
    // test, it also turns away a size that is not a number.
    if (!(size >= (narrow ? 1.5 : 2.0))) return std::nullopt;
    const double y = track.maxY() - track.height * faderFraction(db);
    const double x0 = track.maxX() + gap;
    const Color color =
        !db ? meter_palette::faderAbsent : (isMoving ? meter_palette::faderMoving : meter_palette::faderResting);
    return FillTriangle{{Point{x0, y}, Point{x0 + size, y - size / 2}, Point{x0 + size, y + size / 2}}, color};
}

std::vector<Rect> MeterStrip::changedParts(const MeterStrip& before, Size size) const {
    if (*this == before) return {};
    return changedParts(before, size, before.meter(size), meter(size));
}

// `was` and `is` must be the meters of `before` and of this strip at `size`. A different group,
// number or level of detail repaints the whole strip, as its parts may have moved.
std::vector<Rect> MeterStrip::changedParts(const MeterStrip& before, Size size, const Meter& was,
                                           const Meter& is) const {
    if (*this == before) return {};
    if (!sameFramingAs(before)) return {Rect{0, 0, size.width, size.height}};
    // The number line shows only the number, which is the same; the fader
    // marker lies in the meter area.
    const Parts layout = parts(size);
    std::vector<Rect> changed = changedMeterRows(was, is, layout.meterArea);
    // Compares the texts, not the values: going from -12.31 to -12.33 leaves "-12.3" standing, and
    // the line is not repainted.
    if (layout.levelLine && levelText(level) != levelText(before.level)) changed.push_back(*layout.levelLine);
    if (layout.faderLine && faderText(fader) != faderText(before.fader)) changed.push_back(*layout.faderLine);
    return changed;
}

// Here this strip is the earlier one and the argument the later, the reverse of changedParts.
std::vector<Rect> MeterStrip::changedMeterRows(const MeterStrip& after, Size size) const {
    return changedMeterRows(meter(size), after.meter(size), parts(size).meterArea);
}

std::vector<Rect> MeterStrip::changedMeterRows(const Meter& was, const Meter& is, const Rect& meterArea) {
    if (was == is) return {};
    // A marker that moved or changed colour may lie anywhere beside the track.
    if (was.faderMarker != is.faderMarker || was.track != is.track || was.cornerRadius != is.cornerRadius) {
        return {meterArea};
    }
    // Rows that both bars fill, or that neither reaches, are drawn alike: only
    // those between the two tops change, and those of a peak line that
    // moved, came or went. Everything the values draw lies within the track.
    struct Span {
        double top;
        double bottom;
    };
    std::vector<Span> spans;
    // Without a bar the top counts as the track's bottom, so a bar that appears or vanishes
    // changes its full height.
    const auto barTop = [](const Meter& drawing) {
        return drawing.levelBar ? drawing.levelBar->minY() : drawing.track.maxY();
    };
    if (was.levelBands != is.levelBands) {
        spans.push_back({std::min(barTop(was), barTop(is)), std::max(barTop(was), barTop(is))});
    }
    if (was.peakLine != is.peakLine) {
        for (const auto& line : {was.peakLine, is.peakLine}) {
            if (line) spans.push_back({line->minY(), line->maxY()});
        }
    }
    // Sorted by top, each span needs comparing only with the last row. Spans 30 to 40, 38 to 39
    // and 20 to 21 end up as two rows, 20 to 21 and 30 to 40.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
    std::vector<Rect> rows;
    for (const Span& span : spans) {
        // Rows that touch or overlap are one rectangle; each must cover the
        // pixels the edges of either drawing partly cover.
        if (!rows.empty() && span.top <= rows.back().maxY()) {
            rows.back().height = std::max(rows.back().maxY(), span.bottom) - rows.back().y;
            continue;
        }
        rows.push_back({is.track.x, span.top, is.track.width, span.bottom - span.top});
    }
    return rows;
}

// The single source of the meter's geometry. A level or peak that is missing, not a number, or at
// -60 or below leaves its bar or line out.
MeterStrip::Meter MeterStrip::meter(Size size) const {
    const Rect area = parts(size).meterArea;
    Meter result;
    Rect trackRect = track(area.size(), readouts);
    trackRect.y += area.y;
    result.track = trackRect;
    result.cornerRadius = std::min(0.5 * trackRect.width, 0.65);
    const double bottom = trackRect.maxY();
    const double height = trackRect.height;

    if (level && *level > -60) {
        const double fraction = meterFraction(*level);
        const double barHeight = fraction * height;
        result.levelBar = Rect{trackRect.x, bottom - barHeight, trackRect.width, barHeight};
        // The fill shows the colour of each height it covers: hard stops of
        // a gradient spanning the whole track.
        struct Band {
            double from;
            double to;
            Color color;
        };
        const Band bands[] = {{0, meter_palette::greenBandEnd, meter_palette::levelGreen},
                              {meter_palette::greenBandEnd, meter_palette::yellowBandEnd, meter_palette::levelYellow},
                              {meter_palette::yellowBandEnd, 1, meter_palette::levelRed}};
        // At -6 dBFS the fraction is 0.9: green fills 0 to 0.8, yellow 0.8 to 0.9, and the loop
        // ends before red. Stopping early relies on the bands being listed from the bottom up
        // without gaps.
        for (const Band& band : bands) {
            const double top = std::min(fraction, band.to);
            if (top <= band.from) break;
            const double y = bottom - top * height;
            result.levelBands.push_back({{trackRect.x, y, trackRect.width, (top - band.from) * height}, band.color});
        }
    }
    if (peak && *peak > -60) {
        const double y = bottom - meterFraction(*peak) * height;
        result.peakLine = Rect{trackRect.x, y - peakLineHeight / 2, trackRect.width, peakLineHeight};
    }
    if (showsChannelNumber(readouts)) {
        result.faderMarker = faderMarker(trackRect, size.width, fader, isFaderMoving);
    }
    return result;
}

DisplayList MeterStrip::draw(Size size) const {
    DisplayList list;
    appendDrawing(list, size);
    return list;
}

// Whatever is drawn here must also be compared in sameFixedLayerAs, or a kept copy of this layer
// would go on showing an old state.
void MeterStrip::appendFixedDrawing(DisplayList& into, const Parts& layout, const Meter& drawing, double dx,
                                    double dy) const {
    if (layout.numberLine) {
        into.push_back(DrawText{.text = std::to_string(number),
                                .font = TextFont::monospaced(channelNumberFontSize, FontWeight::semibold),
                                .color = meter_palette::channelNumber,
                                .position = {layout.numberLine->midX() + dx, layout.numberLine->midY() + dy},
                                .anchor = TextAnchor::center,
                                .maxWidth = layout.numberLine->width,
                                .minimumScaleFactor = minimumTextScale});
    }
    Rect track = drawing.track;
    track.x += dx;
    track.y += dy;
    into.push_back(FillRoundedRect{track, drawing.cornerRadius, meter_palette::trackBackground});
    // Beside the track, clear of everything the values draw; a fader moves
    // far less often than the levels change.
    if (drawing.faderMarker) into.push_back(translated(*drawing.faderMarker, dx, dy));
}

bool MeterStrip::sameFramingAs(const MeterStrip& other) const {
    return group == other.group && number == other.number && readouts == other.readouts &&
           channelNumberFontSize == other.channelNumberFontSize;
}

// Level and peak are left out on purpose, as they belong to the values layer. The sizes are not
// compared, so the answer holds only for strips drawn at the same size.
bool MeterStrip::sameFixedLayerAs(const MeterStrip& other) const {
    if (!sameFramingAs(other)) return false;
    // The fader marker, where the strip shows one.
    return !showsChannelNumber(readouts) || (fader == other.fader && isFaderMoving == other.isFaderMoving);
}

void MeterStrip::appendDrawing(DisplayList& into, Size size, double dx, double dy, Layer layer) const {
    appendDrawing(into, size, meter(size), dx, dy, layer);
}

// `drawing` must be this strip's meter at the same `size`, since the text lines are worked out
// anew from it. Layer::all gives the fixed commands followed by the values, the same order as
// painting the two layers one after the other.
void MeterStrip::appendDrawing(DisplayList& into, Size size, const Meter& drawing, double dx, double dy,
                               Layer layer) const {
    const Parts layout = parts(size);
    auto moved = [dx, dy](Rect rect) {
        rect.x += dx;
        rect.y += dy;
        return rect;
    };
    auto centre = [dx, dy](const Rect& line) { return Point{line.midX() + dx, line.midY() + dy}; };

    if (layer != Layer::values) {
        appendFixedDrawing(into, layout, drawing, dx, dy);
        if (layer == Layer::fixed) return;
    }
    // The bands are plain rectangles; clipping them to the track gives the bar its rounded
    // corners. Without bands the clip pair is skipped too.
    if (!drawing.levelBands.empty()) {
        into.push_back(PushClip{moved(drawing.track), drawing.cornerRadius});
        for (const FillRect& band : drawing.levelBands) into.push_back(FillRect{moved(band.rect), band.color});
        into.push_back(PopClip{});
    }
    if (drawing.peakLine) into.push_back(FillRect{moved(*drawing.peakLine), meter_palette::peakLine});

    const double textWidth = std::max(size.width - 2 * readoutPadding, 0.0);
    if (layout.levelLine) {
        into.push_back(DrawText{.text = levelText(level),
                                .font = TextFont::monospaced(readoutFontSize),
                                .color = meter_palette::levelText,
                                .position = centre(*layout.levelLine),
                                .anchor = TextAnchor::center,
                                .maxWidth = textWidth,
                                .minimumScaleFactor = minimumTextScale});
    }
    if (layout.faderLine) {
        if (auto text = faderText(fader)) {
            into.push_back(DrawText{.text = std::move(*text),
                                    .font = TextFont::monospaced(readoutFontSize),
                                    .color = meter_palette::faderText,
                                    .position = centre(*layout.faderLine),
                                    .anchor = TextAnchor::center,
                                    .maxWidth = textWidth,
                                    .minimumScaleFactor = minimumTextScale});
        }
    }
}

std::string MeterStrip::accessibilityLabel() const {
    return std::string(channel_group::rawValue(group)) + " channel " + std::to_string(number);
}

// The fader is spoken of wherever its marker can be shown, even when its value has no text line. A
// level of -12.34 with the fader at 0 reads "-12.3 dBFS, fader +0.0 dB".
std::string MeterStrip::accessibilityValue() const {
    std::string value = level ? oneDecimal(*level, false) + " dBFS" : "Level unavailable";
    if (showsChannelNumber(readouts)) {
        value += fader ? ", fader " + oneDecimal(*fader, true) + " dB" : ", fader unavailable";
    }
    return value;
}

}  // namespace peakwell
