/*
 * Repeats write() from the first unwritten byte until none is left; an empty text succeeds without
 * a call.
 */
#include "core/platform/descriptor_write.hpp"

#include <unistd.h>

#include <cerrno>

namespace peakwell {

bool writeAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const auto written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            // Nothing was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace peakwell
