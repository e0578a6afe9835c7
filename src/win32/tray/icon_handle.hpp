#pragma once

#include "win32/platform/windows_api.hpp"

#include <memory>
#include <type_traits>

#include "win32/tray/icon_pixels.hpp"

namespace peakwell::win32 {

// An icon of the program's own, destroyed with its owner.
struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// The pixels as an icon: a 32-bit top-down DIB whose alpha is the icon's
// transparency (the mask is left empty, as alpha icons have it). None when
// the system refuses the bitmap or the icon.
IconHandle makeIcon(const IconPixels& image);

}  // namespace peakwell::win32
