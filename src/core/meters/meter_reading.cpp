#include "core/meters/meter_reading.hpp"

namespace peakwell {

void MeterReading::update(double newLevel, double time, double elapsed) {
    level = newLevel;
    const double current = peak.value_or(newLevel);
    if (newLevel >= current) {
        peak = newLevel;
        holdUntil = time + peakHoldSeconds;
        return;
    }
    if (time > holdUntil) {
        const double decayed = current + elapsed * -peakFallPerSecond;
        peak = newLevel > decayed ? newLevel : decayed;
    } else {
        // Keep a held peak; an absent peak cannot reach here (it became the level).
        peak = current;
    }
}

void assignReadings(ReadingsMap& target, const ReadingsMap& source) {
    // Assigning the whole map would rebuild every group's channels; a
    // group's own assignment keeps its nodes for the channels it receives.
    std::erase_if(target, [&source](const auto& group) { return !source.contains(group.first); });
    for (const auto& [group, channels] : source) target[group] = channels;
}

}  // namespace peakwell
