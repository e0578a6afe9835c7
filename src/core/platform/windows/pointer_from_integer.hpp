#pragma once

#include <cstdint>
#include <type_traits>

namespace peakwell {

// The pointer or handle Windows hands over as an integer: a message's WPARAM
// or LPARAM, a window's GWLP_USERDATA, a control's number where a menu handle
// goes, a socket that is a kernel handle. The system's calls are made so, so
// the warning against integer-to-pointer casts (the optimiser loses track of
// where a pointer came from) has nothing to offer there; the one such cast
// lives here.
template <typename Pointer, typename Integer>
Pointer pointerFromInteger(Integer value) {
    // An integer as wide as a pointer, so nothing of it is lost.
    static_assert(std::is_pointer_v<Pointer> && std::is_integral_v<Integer> &&
                  sizeof(Integer) == sizeof(std::uintptr_t));
    return reinterpret_cast<Pointer>(value);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace peakwell
