#pragma once

#include <cstddef>

namespace peakwell::testing {

// Whether the test program counts its allocations: it replaces the global
// operator new, except in sanitizer builds, whose runtime supplies its own.
bool countsAllocations();
// How many times operator new has run on the calling thread so far.
std::size_t allocationsOnThisThread();

}  // namespace peakwell::testing
