#pragma once

#include <vector>

namespace peakwell::testing {

// The descriptors this process has open (from /proc/self/fd), without the
// one used to list them.
std::vector<int> openDescriptors();

}  // namespace peakwell::testing
