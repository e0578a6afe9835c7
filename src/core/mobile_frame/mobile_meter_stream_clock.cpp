#include "core/mobile_frame/mobile_meter_stream_clock.hpp"

#include <cmath>

namespace peakwell {

MobileMeterStreamClock::MobileMeterStreamClock(double startedAt) : startedAt_(startedAt), lastFreshAt_(startedAt) {}

bool MobileMeterStreamClock::hasTimedOut(double now) const { return now - lastFreshAt_ >= timeout; }

bool MobileMeterStreamClock::accept(std::optional<double> stamp, double now) {
    if (hasTimedOut(now)) {
        return false;
    }
    if (!stamp) {
        lastFreshAt_ = now;
        return true;
    }
    const double value = *stamp;
    if (std::isnan(value) || value < latestStamp_.value_or(0.0)) {
        return false;
    }
    if (!std::isfinite(value)) {
        return false;
    }
    // The sender's stream time may not fall `timeout` or more behind the time
    // this clock has been running.
    const double first = firstStamp_.value_or(value);
    if ((now - startedAt_) - (value - first) >= timeout) {
        return false;
    }
    firstStamp_ = first;
    latestStamp_ = value;
    lastFreshAt_ = now;
    return true;
}

}  // namespace peakwell
