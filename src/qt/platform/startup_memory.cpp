#include "qt/platform/startup_memory.hpp"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace peakwell::ui {

void keepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
    // Setting it at all stops the raising; the value is the usual start.
    mallopt(M_MMAP_THRESHOLD, ownPagesThresholdBytes);
#endif
}

void releaseStartupMemoryLater() {
#if defined(__GLIBC__)
    QTimer::singleShot(startupMemoryReleaseDelayMs, [] { malloc_trim(0); });
#endif
}

}  // namespace peakwell::ui
