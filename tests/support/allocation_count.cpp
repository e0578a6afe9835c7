#include "support/allocation_count.hpp"

#include <cstdlib>
#include <new>

// The sanitizers' runtimes define operator new themselves; counting stays off there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PEAKWELL_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PEAKWELL_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {

thread_local std::size_t allocations = 0;

}  // namespace

namespace peakwell::testing {

#ifdef PEAKWELL_SANITIZED_ALLOCATOR
bool countsAllocations() { return false; }
#else
bool countsAllocations() { return true; }
#endif

std::size_t allocationsOnThisThread() { return allocations; }

}  // namespace peakwell::testing

#ifndef PEAKWELL_SANITIZED_ALLOCATOR
// Every other form of new (arrays, nothrow) ends in this one in the standard
// library; the aligned forms keep their own, uncounted.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif
