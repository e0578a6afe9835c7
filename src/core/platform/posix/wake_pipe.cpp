/*
 * Ends a wait in poll() from another thread by making a pipe readable. Both ends are non-blocking:
 * a full pipe loses the byte but is readable already, and drain() stops once it is empty.
 */
#include "core/platform/wake_pipe.hpp"

#include <unistd.h>

#include "core/platform/posix/descriptor_flags.hpp"

namespace peakwell {

WakePipe::WakePipe() {
    if (!descriptor_flags::newPipe(descriptors_)) descriptors_[0] = descriptors_[1] = -1;
}

WakePipe::~WakePipe() {
    for (int fd : descriptors_) {
        if (fd >= 0) ::close(fd);
    }
}

void WakePipe::wakeUp() const {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(descriptors_[1], &byte, 1);
}

void WakePipe::drain() const {
    char bytes[64];
    while (::read(descriptors_[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace peakwell
