#pragma once

#include "win32/platform/windows_api.hpp"

#include <cstdint>
#include <optional>

#include "core/shell/window_event.hpp"

namespace peakwell::win32 {

// The modifier flags of the rules for the keys held now: Ctrl is the
// program's shortcut key (`command`), the Windows key `control`, Alt
// `option`.
std::uint32_t heldModifiers();

// The rules' key event for WM_KEYDOWN / WM_KEYUP (and their WM_SYS forms);
// none for a key the rules have no name for.
std::optional<WindowEvent> keyEvent(UINT message, WPARAM virtualKey, std::uint32_t modifiers);

}  // namespace peakwell::win32
