#pragma once

#include "core/meters/channel_group.hpp"
#include "core/platform/geometry.hpp"

// The colours the meter panel is documented to show (sRGB, opaque), written
// down here on their own rather than taken from the program's palette, so
// that a wrong colour in the program shows up on screen as a failure.
namespace peakwell::testing::expected_color {

constexpr Color grey(double value) { return {value, value, value, 1}; }

inline constexpr Color panelBackground{0.085, 0.095, 0.105, 1};
inline constexpr Color trackBackground{0.135, 0.16, 0.175, 1};
inline constexpr Color green{0.11, 0.78, 0.37, 1};
inline constexpr Color yellow{0.87, 0.79, 0.29, 1};
inline constexpr Color red{0.9, 0.42, 0.34, 1};
inline constexpr Color peakLine{0.59, 0.65, 0.6, 1};
inline constexpr Color faderMoving = grey(1);
inline constexpr Color faderResting = grey(0.6);
inline constexpr Color faderAbsent = grey(0.43);
inline constexpr Color scaleTick = grey(0.32);

inline constexpr Color channelNumber = grey(0.83);
inline constexpr Color levelText = grey(0.92);
inline constexpr Color faderText = grey(0.61);
inline constexpr Color scaleLabel = grey(0.58);
inline constexpr Color dbfsCaption = grey(0.74);
inline constexpr Color dbCaption = grey(0.55);
inline constexpr Color deviceName = grey(0.78);
inline constexpr Color heading = grey(0.74);

// The level bands, as fractions of the meter track from its bottom.
inline constexpr double greenBandEnd = 0.8;
inline constexpr double yellowBandEnd = 0.965;

constexpr Color divider(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return {143 / 255.0, 41 / 255.0, 32 / 255.0, 1};
        case ChannelGroup::playback: return {56 / 255.0, 99 / 255.0, 145 / 255.0, 1};
        case ChannelGroup::output: return {80 / 255.0, 135 / 255.0, 55 / 255.0, 1};
    }
    return {};
}

}  // namespace peakwell::testing::expected_color
