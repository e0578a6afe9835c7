#pragma once

#include "core/platform/geometry.hpp"

// The fixed colours of the meter panel, its strips and its scale (sRGB, opaque).
namespace peakwell::meter_palette {

constexpr Color grey(double value) { return {value, value, value, 1}; }

// Level bands of the meter fill, bottom to top, with the track fraction at
// which each band ends.
inline constexpr Color levelGreen{0.11, 0.78, 0.37, 1};
inline constexpr Color levelYellow{0.87, 0.79, 0.29, 1};
inline constexpr Color levelRed{0.9, 0.42, 0.34, 1};
inline constexpr double greenBandEnd = 0.8;
inline constexpr double yellowBandEnd = 0.965;

inline constexpr Color trackBackground{0.135, 0.16, 0.175, 1};
inline constexpr Color peakLine{0.59, 0.65, 0.6, 1};
inline constexpr Color faderMoving = grey(1);
inline constexpr Color faderResting = grey(0.6);
inline constexpr Color faderAbsent = grey(0.43);
inline constexpr Color channelNumber = grey(0.83);
inline constexpr Color levelText = grey(0.92);
inline constexpr Color faderText = grey(0.61);
inline constexpr Color scaleLabel = grey(0.58);
inline constexpr Color scaleTick = grey(0.32);
inline constexpr Color dbfsCaption = grey(0.74);
inline constexpr Color dbCaption = grey(0.55);

inline constexpr Color panelBackground{0.085, 0.095, 0.105, 1};
inline constexpr Color deviceName = grey(0.78);
inline constexpr Color stackedHeading = grey(0.74);

}  // namespace peakwell::meter_palette
