#include "core/platform/wake_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace peakwell {

WakePipe::WakePipe() {
    if (::pipe2(descriptors_, O_CLOEXEC | O_NONBLOCK) != 0) descriptors_[0] = descriptors_[1] = -1;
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
