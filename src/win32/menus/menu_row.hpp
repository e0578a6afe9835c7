#pragma once

#include <functional>
#include <optional>
#include <string>

namespace peakwell::win32 {

// One row of a native popup menu as the menus are built from the core's
// rows: its title, whether it can be chosen, its check mark, and what
// choosing it does (run after the menu has closed).
struct MenuRow {
    std::string title;  // UTF-8, shown as it is (an ampersand is no mnemonic)
    bool enabled = true;
    // Absent: no check mark column state. Otherwise whether the mark shows.
    std::optional<bool> checked;
    // One choice among several (channel counts, opacity steps): a bullet
    // rather than a tick, as Windows marks such rows.
    bool radio = false;
    std::function<void()> choose;
};

}  // namespace peakwell::win32
