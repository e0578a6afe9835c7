#pragma once

#include <string_view>

namespace peakwell {

// Writes all of `text` to the descriptor, continuing after partial writes
// and interruptions. False on the first error (errno tells which).
bool writeAll(int fd, std::string_view text);

}  // namespace peakwell
