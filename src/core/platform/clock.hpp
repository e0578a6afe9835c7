#pragma once

namespace peakwell {

// Seconds on a monotonic clock. Every hold time, deadline and stream time in
// the program is a value of this clock, never wall-clock time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// The system's monotonic uptime (CLOCK_MONOTONIC).
class SystemClock final : public Clock {
public:
    double now() const override;
};

// A clock that only moves when told to; used by virtual-time loops and tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : now_(start) {}
    double now() const override { return now_; }
    void set(double seconds) { now_ = seconds; }
    void advance(double seconds) { now_ += seconds; }

private:
    double now_;
};

}  // namespace peakwell
