/*
 * Reads CLOCK_MONOTONIC and joins its two fields: 2 s and 500000000 ns give 2.5.
 */
#include "core/platform/clock.hpp"

#include <time.h>

namespace peakwell {

double SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace peakwell
