/*
 * Turns Windows key messages into the rules' key events. The caller passes the message, its
 * virtual key and the modifier flags, normally those of `heldModifiers`; `keyEvent` then adds the
 * key's characters and the modifier it stands for, if any. Two small tables decide which keys are
 * known, and a key found in neither gives no event unless it asks for the context menu.
 */
#include "win32/window/window_events.hpp"

namespace peakwell::win32 {
namespace {

// The high bit says the key is down; the low bit, which is a toggle state such as Caps Lock, must
// not count. GetKeyState follows the messages this thread has taken from its queue, so the answer
// fits the message being handled.
bool held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Which of the rules' modifiers a key is, if it is one.
std::uint32_t modifierOfKey(WPARAM key) {
    // Both the general codes and the left and right ones are listed, as either form may be passed
    // in.
    switch (key) {
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: return WindowEvent::command;
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: return WindowEvent::shift;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: return WindowEvent::option;
        case VK_LWIN:
        case VK_RWIN: return WindowEvent::control;
        default: return 0;
    }
}

// The characters a key types without modifiers, for the keys shortcuts use.
std::string characters(WPARAM key) {
    // Virtual keys for letters and digits equal their ASCII capitals and digits, so 'A' (0x41)
    // becomes "a". Letters come out lower case even with Shift held; Shift shows only in the
    // flags.
    if (key >= 'A' && key <= 'Z') return std::string(1, static_cast<char>('a' + (key - 'A')));
    if (key >= '0' && key <= '9') return std::string(1, static_cast<char>(key));
    switch (key) {
        case VK_OEM_COMMA: return ",";
        case VK_OEM_PERIOD: return ".";
        case VK_ESCAPE: return "\x1b";
        case VK_RETURN: return "\r";
        case VK_SPACE: return " ";
        default: return {};
    }
}

}  // namespace

std::uint32_t heldModifiers() {
    std::uint32_t flags = 0;
    if (held(VK_SHIFT)) flags |= WindowEvent::shift;
    if (held(VK_CONTROL)) flags |= WindowEvent::command;
    if (held(VK_MENU)) flags |= WindowEvent::option;
    if (held(VK_LWIN) || held(VK_RWIN)) flags |= WindowEvent::control;
    return flags;
}

std::optional<WindowEvent> keyEvent(UINT message, WPARAM virtualKey, std::uint32_t modifiers) {
    WindowEvent event;
    // F10 and keys pressed with Alt arrive as WM_SYSKEYDOWN, so both forms count as a press.
    // Whatever else is passed counts as a release, so callers must pass key messages only.
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const std::uint32_t modifier = modifierOfKey(virtualKey);
    // Shift must be the sole modifier: Ctrl+Shift+F10 isn't a menu key, and as F10 types no listed
    // character it gives no event.
    const bool menuKey = virtualKey == VK_APPS || (virtualKey == VK_F10 && modifiers == WindowEvent::shift);
    if (down) {
        event.type = menuKey ? WindowEvent::Type::contextMenuKey : WindowEvent::Type::keyDown;
        event.modifierFlags = modifiers;
    } else {
        // A release's flags are those still held after it.
        event.type = WindowEvent::Type::keyUp;
        // The released key's own bit is cleared: letting go of Shift while Ctrl is down leaves
        // `command` alone.
        event.modifierFlags = modifiers & ~modifier;
    }
    event.charactersIgnoringModifiers = characters(virtualKey);
    event.modifierKey = modifier;
    // Modifier keys and menu keys have no characters but still pass; F5, for one, ends here.
    if (event.charactersIgnoringModifiers.empty() && modifier == 0 && !menuKey) return std::nullopt;
    return event;
}

}  // namespace peakwell::win32
