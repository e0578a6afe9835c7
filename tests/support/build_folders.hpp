#pragma once

#include <string>

namespace peakwell::testing {

// Where this build's programs are, and the checkout it was built from. They
// live in one generated source file of their own, so that no other file's
// compiled form depends on the folder the checkout happens to be in.
const std::string& programFolder();
const std::string& sourceFolder();

}  // namespace peakwell::testing
