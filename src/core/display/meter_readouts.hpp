#pragma once

namespace peakwell {

// How much each meter strip shows.
enum class MeterReadouts {
    none,            // the meter only
    channelNumbers,  // the channel number above the meter and the fader marker beside it
    full,            // also the level and fader values below; the panel adds the scale and device name
};

inline constexpr bool showsChannelNumber(MeterReadouts readouts) { return readouts != MeterReadouts::none; }

}  // namespace peakwell
