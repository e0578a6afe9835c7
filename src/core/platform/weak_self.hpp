#pragma once

#include <memory>

namespace peakwell {

// A weak reference to an object as its own type when a base class of it is
// the one that knows its owner (derives from enable_shared_from_this), for
// the loop callbacks the object itself schedules.
template <typename Derived>
std::weak_ptr<Derived> weakSelf(Derived* self) {
    return std::static_pointer_cast<Derived>(self->weak_from_this().lock());
}

}  // namespace peakwell
