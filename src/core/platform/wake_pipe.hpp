#pragma once

namespace peakwell {

// A non-blocking, close-on-exec pipe that lets any thread wake a loop that is
// blocked in poll(): the loop watches `readEnd()` and drains it when it turns
// readable; other threads call `wakeUp()`. Closed with its owner. On Windows,
// whose poll takes sockets only, it is a loopback UDP socket connected to
// itself.
class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // -1 when the system refused one (poll() then ignores the entry).
    int readEnd() const { return descriptors_[0]; }
    // Safe from any thread; a full pipe already holds a wake-up.
    void wakeUp() const;
    // Reads every pending wake-up byte.
    void drain() const;

private:
    int descriptors_[2] = {-1, -1};
};

}  // namespace peakwell
