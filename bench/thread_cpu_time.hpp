#pragma once

#include <time.h>

namespace peakwell::bench {

// CPU seconds used so far by the calling thread, or by the thread whose CPU
// clock is `clock`. Comparisons are timed on it so that time the machine
// spends elsewhere does not count against whichever implementation happened
// to be running.
inline double threadCpuSeconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace peakwell::bench
