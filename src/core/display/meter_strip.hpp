#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/display/draw_command.hpp"
#include "core/display/meter_readouts.hpp"
#include "core/meters/channel_group.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/fixed_capacity_list.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

// One channel of one group: optionally its number, a vertical level meter
// with a peak line, a small triangular fader marker beside the meter, and
// optionally the level and fader values as text. A strip is a value: the
// panel redraws a strip only when it differs from the one drawn before.
//
// All geometry is in the strip's own coordinates: origin top-left, x to the
// right, y downwards, in points.
struct MeterStrip {
    ChannelGroup group = ChannelGroup::input;
    int number = 1;               // channel index + 1
    std::optional<double> level;  // dBFS
    std::optional<double> peak;   // dBFS
    std::optional<double> fader;  // dB
    bool isFaderMoving = false;
    MeterReadouts readouts = MeterReadouts::none;
    double channelNumberFontSize = 7;

    // ---- Fixed measures (points) ----
    static constexpr double partSpacing = MeterModel::stripSpacing;
    static constexpr double channelNumberHeight = MeterModel::channelNumberHeight;
    static constexpr double readoutLineHeight = 11;
    static constexpr double readoutPadding = MeterModel::readoutPadding;
    static constexpr double readoutFontSize = MeterModel::readoutFontSize;
    static constexpr double minimumTextScale = 0.72;
    // Free space above and below the meter track.
    static constexpr double trackInset = 3;
    static constexpr double maximumMeterWidth = 7;
    static constexpr double peakLineHeight = 0.8;

    // ---- Value mappings ----
    // (v + 60) / 60 clamped to 0 … 1: 0 is the bottom of the track, 1 its top.
    static double meterFraction(double dbfs);
    // (v + 65) / 71 clamped to 0 … 1 (−65 … +6 dB); an absent fader is 0.
    static double faderFraction(std::optional<double> db);

    // ---- Readout texts ----
    // "—" when absent, "−∞" for minus infinity, else "%.1f" (zero as "0.0").
    static std::string levelText(std::optional<double> dbfs);
    // Nothing when absent, "−∞" for minus infinity, else "%+.1f" (zero as "+0.0").
    static std::optional<std::string> faderText(std::optional<double> db);

    // Where the parts of a strip of a given size lie, top to bottom, 2 apart.
    struct Parts {
        std::optional<Rect> numberLine;  // when the readouts show a number, 13 high
        Rect meterArea;                  // all the remaining height
        std::optional<Rect> levelLine;   // full readouts only, 11 high
        std::optional<Rect> faderLine;   // full readouts only, 11 high, 2 below the level line
        bool operator==(const Parts&) const = default;
    };
    Parts parts(Size size) const;

    // The meter drawing of a strip of a given size.
    struct Meter {
        Rect track;
        double cornerRadius = 0;
        // The level fill (absent at −60 dBFS and below) and its colour bands,
        // bottom to top; the bands are drawn clipped to the rounded track.
        std::optional<Rect> levelBar;
        FixedCapacityList<FillRect, 3> levelBands;  // green, yellow, red
        std::optional<Rect> peakLine;
        std::optional<FillTriangle> faderMarker;
        bool operator==(const Meter&) const = default;
    };
    Meter meter(Size size) const;

    // The track of a meter drawing area (in the area's own coordinates) for
    // the given readouts: the bar is 0.23 of the width within 3.45 … 7; with a
    // number shown and less than 10 points of width it narrows to 0.4 of the
    // width and moves left by up to 0.75 to leave room for the fader marker.
    static Rect track(Size meterArea, MeterReadouts readouts);
    // The fader marker beside `track` in a strip `stripWidth` wide, or nothing
    // when there is no room for it. Points left at the meter.
    static std::optional<FillTriangle> faderMarker(Rect track, double stripWidth, std::optional<double> db,
                                                   bool isMoving);

    // What differs between `before` and this strip when both are drawn at
    // `size`: the whole strip when anything but the values changed, else the
    // parts whose drawing the changed values touch (the meter area, the level
    // line, the fader line). Nothing when they are equal.
    std::vector<Rect> changedParts(const MeterStrip& before, Size size) const;
    // The same with both strips' meters at `size` already worked out.
    std::vector<Rect> changedParts(const MeterStrip& before, Size size, const Meter& was, const Meter& is) const;
    // The part of the meter area that differs when `after` replaces this
    // strip: the rows between the two level tops and those of a peak line
    // that moved, across the track; the whole meter area when the fader
    // marker changed. Top to bottom, apart from each other.
    std::vector<Rect> changedMeterRows(const MeterStrip& after, Size size) const;
    // The same from the two meters and the meter area they are drawn in.
    static std::vector<Rect> changedMeterRows(const Meter& was, const Meter& is, const Rect& meterArea);

    // What of a strip is drawn: all of it, only what stays while the levels
    // change (the number, the empty track and the fader marker beside it),
    // or only what the levels draw over that (the level bands, the peak
    // line and the readouts). `fixed` then `values` draws the same as `all`.
    enum class Layer { all, fixed, values };

    // The whole strip as display commands, in its own coordinates or moved by (dx, dy).
    DisplayList draw(Size size) const;
    void appendDrawing(DisplayList& into, Size size, double dx = 0, double dy = 0, Layer layer = Layer::all) const;
    // The same with the strip's meter at `size` already worked out.
    void appendDrawing(DisplayList& into, Size size, const Meter& drawing, double dx, double dy, Layer layer) const;
    // Whether the two strips show the same channel the same way (group,
    // number, readouts, number size): all but the values are drawn alike.
    bool sameFramingAs(const MeterStrip& other) const;
    // Whether the `fixed` layers of the two strips are the same drawing.
    bool sameFixedLayerAs(const MeterStrip& other) const;

    // ---- Accessibility (the strip is a single element) ----
    // "Input channel 3".
    std::string accessibilityLabel() const;
    // "Level unavailable" or "%.1f dBFS"; with a number shown, then
    // ", fader unavailable" or ", fader %+.1f dB".
    std::string accessibilityValue() const;

    bool operator==(const MeterStrip&) const = default;

private:
    void appendFixedDrawing(DisplayList& into, const Parts& layout, const Meter& drawing, double dx, double dy) const;
};

}  // namespace peakwell
