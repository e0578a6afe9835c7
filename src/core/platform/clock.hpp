#pragma once

#include <atomic>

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
// It may be read from any thread while the test thread moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : now_(start) {}
    ManualClock(const ManualClock& other) : now_(other.now()) {}
    ManualClock& operator=(const ManualClock& other) {
        set(other.now());
        return *this;
    }
    double now() const override { return now_.load(); }
    void set(double seconds) { now_.store(seconds); }
    void advance(double seconds) { now_.store(now_.load() + seconds); }

private:
    std::atomic<double> now_;
};

}  // namespace peakwell
