#pragma once

namespace peakwell {

// A half-open range of channel indexes, lowerBound ..< upperBound.
struct ChannelRange {
    int lowerBound = 0;
    int upperBound = 0;

    bool empty() const { return upperBound <= lowerBound; }
    int count() const { return empty() ? 0 : upperBound - lowerBound; }
    bool contains(int index) const { return index >= lowerBound && index < upperBound; }

    bool operator==(const ChannelRange&) const = default;
};

}  // namespace peakwell
