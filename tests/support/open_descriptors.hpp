#pragma once

#include <cstddef>
#include <vector>

namespace peakwell::testing {

// The descriptors this process has open (from /proc/self/fd), without the
// one used to list them.
std::vector<int> openDescriptors();

// How many descriptors this process has open (on Windows: its sockets).
std::size_t openDescriptorCount();

}  // namespace peakwell::testing
