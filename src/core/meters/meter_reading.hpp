#pragma once

#include <map>
#include <optional>

#include "core/meters/channel_group.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

// One channel's meter state: level and held peak in dBFS, fader in dB, and
// the uptime instant until which the peak is held (0 when nothing is held).
struct MeterReading {
    std::optional<double> level;
    std::optional<double> peak;
    std::optional<double> fader;
    double holdUntil = 0;

    // Peaks hold for this long before they fall.
    static constexpr double peakHoldSeconds = 0.7;
    // How fast a released peak falls, in dB per second.
    static constexpr double peakFallPerSecond = 22.0;

    // Applies one new level with the hold-and-fall rule; the fader is never touched.
    void update(double newLevel, double time, double elapsed);

    bool operator==(const MeterReading&) const = default;
};

// Channel index (0-based, as in the mixer's addresses) to reading.
using ChannelReadings = std::map<int, MeterReading>;
// Group to its channels. Passed by value; a missing group or channel has no reading.
using ReadingsMap = std::map<ChannelGroup, ChannelReadings>;

// Makes `target` equal to `source`, reusing the nodes `target` already has.
// A frame of readings is copied on every tick of the meters; a copy into the
// previous frame's storage leaves the tick without allocations.
void assignReadings(ReadingsMap& target, const ReadingsMap& source);

// A group and its rectangle in the meter panel (top-left origin, y down).
struct MeterGroupFrame {
    ChannelGroup group = ChannelGroup::input;
    Rect bounds;
    bool operator==(const MeterGroupFrame&) const = default;
};

}  // namespace peakwell
