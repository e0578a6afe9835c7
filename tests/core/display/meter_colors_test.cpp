// Every colour of the meter panel, its strips and its scale, taken from what
// they draw and compared with the sRGB numbers of the design written out
// here (not with the palette the drawing code uses, so a wrong number in
// the palette shows).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/display/meter_panel.hpp"
#include "core/display/meter_scale.hpp"
#include "core/display/meter_strip.hpp"
#include "display_test_helpers.hpp"

namespace peakwell {

// Prints a colour's components when a comparison fails. googletest finds this by
// argument-dependent lookup, so it stands in peakwell itself; inside the unnamed namespace below
// it would not be found.
static void PrintTo(const Color& color, std::ostream* out) {
    *out << "rgb(" << color.red << ", " << color.green << ", " << color.blue << ", alpha " << color.alpha << ")";
}

namespace {

using display_test::commandsOf;
using G = ChannelGroup;

constexpr Color rgb(double red, double green, double blue) { return {red, green, blue, 1}; }
constexpr Color grey(double value) { return rgb(value, value, value); }
// Divides by 255.0 because dividing two integers would cut every component below 255 to 0. For
// example, 143 becomes about 0.561.
constexpr Color rgb255(int red, int green, int blue) { return rgb(red / 255.0, green / 255.0, blue / 255.0); }

const FixedAdvanceTextMetrics kMetrics{0.6};
constexpr Size kStripSize{34, 218};

// The number 3 is what the channel number case later looks for as the text "3". Level, peak and
// fader are left for the caller to set.
MeterStrip strip(MeterReadouts readouts) {
    MeterStrip result;
    result.number = 3;
    result.readouts = readouts;
    return result;
}

// The text has to match exactly, and the first match wins. An empty result means the text was not
// drawn, which the test reports apart from a wrong colour.
std::optional<Color> textColor(const DisplayList& list, const std::string& text) {
    for (const auto& command : commandsOf<DrawText>(list)) {
        if (command.text == text) return command.color;
    }
    return std::nullopt;
}

// Bands are indexed from the lowest level upwards. An index past the last band gives nothing, so a
// missing band fails as not drawn and is not read out of bounds.
std::optional<Color> levelBand(std::size_t index) {
    auto bare = strip(MeterReadouts::none);
    bare.level = 0;  // fills the whole track: all three bands
    const auto bands = bare.meter(kStripSize).levelBands;
    if (index >= bands.size()) return std::nullopt;
    return bands[index].color;
}

std::optional<Color> faderMarker(std::optional<double> fader, bool moving) {
    auto numbered = strip(MeterReadouts::channelNumbers);
    numbered.fader = fader;
    numbered.isFaderMoving = moving;
    const auto triangles = commandsOf<FillTriangle>(numbered.draw(kStripSize));
    // Exactly one triangle is expected. With none or several the colour could belong to something
    // else, so no colour is returned.
    if (triangles.size() != 1) return std::nullopt;
    return triangles[0].color;
}

DisplayList fullStripDrawing() {
    auto full = strip(MeterReadouts::full);
    full.level = -6;
    full.fader = 1.5;
    return full.draw(kStripSize);
}

DisplayList scaleDrawing() { return MeterScale{6}.draw({27, 218}); }

// The worked default panel, 267 × 230 with full readouts, side by side or
// stacked, with a device name.
MeterPanelPicture panel(bool stacked) {
    SettingsStore store;
    MeterModel model(store, kMetrics);
    model.setDeviceName("UFX III");
    // A threshold of 0 stacks the groups at any height. Without it the default threshold keeps
    // them side by side.
    if (stacked) model.setStackedHeightThreshold(0);
    return MeterPanel::compose(model, {}, {}, stacked ? Size{300, 400} : Size{267, 230});
}

// Takes the group's enum value as the index among the filled rectangles of the chrome. This relies
// on the dividers being the only such rectangles there and being drawn in the order input,
// playback, output.
std::optional<Color> divider(G group) {
    const auto picture = panel(false);
    const auto rects = commandsOf<FillRect>(picture.chrome);
    const auto index = static_cast<std::size_t>(group);
    if (index >= rects.size()) return std::nullopt;
    return rects[index].color;
}

// One row of the table. The drawing is kept as a function so that it runs inside the loop, under
// the trace that names the element.
struct ColorCase {
    const char* element;
    std::function<std::optional<Color>()> drawn;
    Color expected;
};

TEST(MeterColors, EveryDrawnColourHasItsDesignedValue) {
    const ColorCase cases[] = {
        {"level band -60 to -12 dBFS", [] { return levelBand(0); }, rgb(0.11, 0.78, 0.37)},
        {"level band -12 to -2.1 dBFS", [] { return levelBand(1); }, rgb(0.87, 0.79, 0.29)},
        {"level band -2.1 to 0 dBFS", [] { return levelBand(2); }, rgb(0.9, 0.42, 0.34)},
        {"meter track",
         [] {
             // Without a level, the track is the only rounded rectangle the strip draws.
             const auto tracks = commandsOf<FillRoundedRect>(strip(MeterReadouts::none).draw(kStripSize));
             return tracks.size() == 1 ? std::optional(tracks[0].color) : std::nullopt;
         },
         rgb(0.135, 0.16, 0.175)},
        {"peak line",
         [] {
             // With no readouts and no level, the peak line is the only plain rectangle, so the
             // count of one also shows that nothing else was painted.
             auto peakOnly = strip(MeterReadouts::none);
             peakOnly.peak = -10;
             const auto fills = commandsOf<FillRect>(peakOnly.draw(kStripSize));
             return fills.size() == 1 ? std::optional(fills[0].color) : std::nullopt;
         },
         rgb(0.59, 0.65, 0.6)},
        {"fader marker while moving", [] { return faderMarker(-10, true); }, grey(1)},
        {"fader marker at rest", [] { return faderMarker(-10, false); }, grey(0.6)},
        {"fader marker without a fader", [] { return faderMarker(std::nullopt, false); }, grey(0.43)},
        {"channel number", [] { return textColor(fullStripDrawing(), "3"); }, grey(0.83)},
        {"level value", [] { return textColor(fullStripDrawing(), "-6.0"); }, grey(0.92)},
        {"fader value", [] { return textColor(fullStripDrawing(), "+1.5"); }, grey(0.61)},
        {"scale mark label", [] { return textColor(scaleDrawing(), "\u221212"); }, grey(0.58)},
        {"scale tick",
         [] {
             const auto ticks = commandsOf<FillRect>(scaleDrawing());
             return ticks.empty() ? std::nullopt : std::optional(ticks[0].color);
         },
         grey(0.32)},
        {"dBFS caption", [] { return textColor(scaleDrawing(), "dBFS"); }, grey(0.74)},
        {"dB caption", [] { return textColor(scaleDrawing(), "dB"); }, grey(0.55)},
        {"panel background",
         [] {
             // The background is the first rounded rectangle of the whole list; the tracks of the
             // strips follow later and are rounded rectangles too.
             const auto fills = commandsOf<FillRoundedRect>(panel(false).displayList());
             return fills.empty() ? std::nullopt : std::optional(fills[0].color);
         },
         rgb(0.085, 0.095, 0.105)},
        {"device name", [] { return textColor(panel(false).chrome, "UFX III"); }, grey(0.78)},
        {"stacked group heading", [] { return textColor(panel(true).chrome, "Playback"); }, grey(0.74)},
        {"input divider", [] { return divider(G::input); }, rgb255(143, 41, 32)},
        {"playback divider", [] { return divider(G::playback); }, rgb255(56, 99, 145)},
        {"output divider", [] { return divider(G::output); }, rgb255(80, 135, 55)},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.element);
        const auto drawn = c.drawn();
        // An element that was not drawn ends the test here, since reading its colour would be
        // undefined. A wrong colour is only recorded, and the remaining elements are still
        // checked.
        ASSERT_TRUE(drawn) << "not drawn";
        EXPECT_EQ(*drawn, c.expected);
    }
}

}  // namespace
}  // namespace peakwell
