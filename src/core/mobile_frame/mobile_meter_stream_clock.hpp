#pragma once

#include <optional>

namespace peakwell {

// The reading side's judge of whether a stream of frames is still fresh. The
// reader's clock is any monotonic clock in seconds, compared only with itself.
class MobileMeterStreamClock {
public:
    // A stream older than this, without a fresh frame, has timed out.
    static constexpr double timeout = 2.4;

    explicit MobileMeterStreamClock(double startedAt);

    // True when `now` is `timeout` or more after the last accepted frame (or
    // the start, before any).
    bool hasTimedOut(double now) const;

    // Decides whether a newly decoded frame with the given stream time may be
    // shown at `now`; the clock changes only when the answer is true.
    bool accept(std::optional<double> stamp, double now);

    double startedAt() const { return startedAt_; }
    double lastFreshAt() const { return lastFreshAt_; }
    std::optional<double> firstStamp() const { return firstStamp_; }
    std::optional<double> latestStamp() const { return latestStamp_; }

private:
    double startedAt_;
    double lastFreshAt_;
    std::optional<double> firstStamp_;
    std::optional<double> latestStamp_;
};

}  // namespace peakwell
