#pragma once

#include <functional>
#include <memory>

#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/published.hpp"

namespace peakwell::win32 {

// Calls `changed` on a later turn of the loop after `source` announced a
// change: an object announces before it changes, and one turn gathers any
// number of announcements into one call. Dropping the token ends it, a call
// already queued included.
Cancellable coalescedChange(MainLoop& loop, const ObjectWillChange& source, std::function<void()> changed);

}  // namespace peakwell::win32
