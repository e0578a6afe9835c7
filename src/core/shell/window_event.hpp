#pragma once

#include <cstdint>
#include <string>

#include "core/platform/geometry.hpp"

namespace peakwell {

// A mouse or key event as the meter window routes it. The toolkit adapter
// fills it from its own event; the modifier flags use the desktop-neutral
// bits below (the adapter maps the primary shortcut modifier, Ctrl on Linux,
// to `command`, and the secondary one, Meta, to `control`).
struct WindowEvent {
    enum class Type : int {
        leftMouseDown = 1,
        leftMouseUp = 2,
        rightMouseDown = 3,
        rightMouseUp = 4,
        leftMouseDragged = 6,
        keyDown = 10,
        // A key let go; its modifier flags are those still held after it.
        keyUp = 12,
        // The keyboard's context-menu key (or Shift+F10): the context menu
        // without a pointer to open it at.
        contextMenuKey = 11,
        other = 0,
    };

    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;
    static constexpr std::uint32_t option = 0x80000;
    static constexpr std::uint32_t command = 0x100000;
    // The four modifiers a shortcut is compared on.
    static constexpr std::uint32_t shortcutMask = 0x1e0000;

    Type type = Type::other;
    std::uint32_t modifierFlags = 0;
    // In window coordinates: origin at the window's bottom-left, y upwards.
    Point locationInWindow;
    int clickCount = 1;
    // Key events: the characters of the key without modifiers applied.
    std::string charactersIgnoringModifiers;
    // Key events of a modifier key itself: which of the four it is (one of
    // the flags above); 0 for every other key.
    std::uint32_t modifierKey = 0;

    bool controlHeld() const { return (modifierFlags & control) != 0; }
};

// What the window did with an event.
enum class EventRoute {
    handled,  // consumed by the window's own rules
    passOn,   // hand it to the toolkit (controls, the platform's defaults)
};

}  // namespace peakwell
