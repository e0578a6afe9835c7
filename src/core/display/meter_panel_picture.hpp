#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/display/draw_command.hpp"
#include "core/display/meter_deck_layout.hpp"
#include "core/display/meter_palette.hpp"
#include "core/display/meter_scale.hpp"
#include "core/display/meter_strip.hpp"
#include "core/meters/meter_reading.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

// A strip and where it sits in the panel.
struct PlacedMeterStrip {
    Rect frame;
    MeterStrip strip;
    // The strip's meter at the frame's size, worked out again only when
    // either changed: each frame's meters are compared with the next
    // frame's and drawn, 30 times a second.
    const MeterStrip::Meter& meter() const {
        if (!drawn || drawn->strip != strip || drawn->size != frame.size()) {
            drawn = DrawnMeter{strip, frame.size(), strip.meter(frame.size())};
        }
        return drawn->meter;
    }
    bool operator==(const PlacedMeterStrip& other) const { return frame == other.frame && strip == other.strip; }

    // What meter() last worked out, with what it worked it out from.
    struct DrawnMeter {
        MeterStrip strip;
        Size size;
        MeterStrip::Meter meter;
    };
    mutable std::optional<DrawnMeter> drawn = std::nullopt;
};

// A scale column and where it sits in the panel.
struct PlacedMeterScale {
    Rect frame;
    MeterScale scale;
    bool operator==(const PlacedMeterScale&) const = default;
};

// A line of text with its frame, for tooltips and accessibility.
struct PanelTextLine {
    Rect frame;
    std::string text;
    bool operator==(const PanelTextLine&) const = default;
};

// The empty state's pop-up button: one check-mark toggle per group, in
// canonical order. The toolkit hosts a real button at `frame`.
struct ViewChannelsButton {
    struct Toggle {
        ChannelGroup group = ChannelGroup::input;
        std::string title;
        bool isOn = false;
        bool operator==(const Toggle&) const = default;
    };

    static constexpr const char* title = "View Channels";
    static constexpr TextFont font = TextFont::system(10);

    Rect frame;
    std::vector<Toggle> toggles;
    bool operator==(const ViewChannelsButton&) const = default;
};

// Everything the meter panel shows for one model state, readings and size,
// in the panel's coordinates (origin top-left of the window content, y down).
// Painting order: the background, `chrome` (device-name line, headings,
// divider bars), the scales, the strips; all clipped to the panel's rounded
// rectangle. `displayList()` gives that order as one list.
//
// Only the strips depend on the readings. Compare a new picture with the one
// painted before through `redrawOf` to repaint only what changed.
struct MeterPanelPicture {
    static constexpr Color background = meter_palette::panelBackground;
    static constexpr double cornerRadius = 5;

    Size size;
    bool stacked = false;
    MeterDeckLayout layout;
    double rowHeight = 0;

    DisplayList chrome;
    std::vector<PlacedMeterScale> scales;
    std::vector<PlacedMeterStrip> strips;

    std::optional<PanelTextLine> deviceName;  // its tooltip and accessibility label is the full name
    std::vector<PanelTextLine> headings;      // stacked groups' headings, marked as headings for accessibility
    std::optional<ViewChannelsButton> viewChannelsButton;

    // The frames the panel reports to the model.
    std::vector<Rect> controlFrames;
    std::vector<MeterGroupFrame> groupFrames;

    Rect bounds() const { return {0, 0, size.width, size.height}; }

    // The whole picture as one list, in painting order.
    DisplayList displayList() const;
    void appendDisplayList(DisplayList& into) const;

    // Everything but the strips' values is equal, and the strips sit in the
    // same places: only strips need repainting.
    bool sameFrameworkAs(const MeterPanelPicture& other) const;

    bool operator==(const MeterPanelPicture&) const = default;
};

// What to repaint when `after` replaces `before`.
struct PanelRedraw {
    // The whole panel when anything besides the strips' values changed,
    // else one rectangle around every part of the strips that differs
    // (nothing when the pictures are equal). One, because each rectangle
    // costs the toolkit a fixed share (clearing it, copying the kept layer
    // under it, a request to the display server) that outweighs painting
    // the pixels between the changed parts again.
    std::vector<Rect> regions;
    // The same change as the rectangles each changed part of a strip covers
    // (within `regions`, possibly overlapping): for a front end that can hand
    // the display server several small rectangles for about the cost of one.
    // Empty when the whole panel is drawn again.
    std::vector<Rect> parts;
    // Whether anything but what the values draw changed (the framework, a
    // strip's number or empty track): a kept copy of that layer is stale.
    bool fixedLayerChanged = false;
};
PanelRedraw redrawOf(const MeterPanelPicture& before, const MeterPanelPicture& after);

}  // namespace peakwell
