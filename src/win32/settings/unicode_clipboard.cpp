#include "win32/settings/unicode_clipboard.hpp"

#include <windows.h>

#include <cstring>

#include "core/platform/windows/windows_text.hpp"

namespace peakwell::win32 {

bool copyUnicodeTextToClipboard(const std::string& text) {
    std::wstring wide;
    // Windows' line breaks, so pasted text keeps its lines everywhere.
    for (const wchar_t character : windows_text::wide(text)) {
        if (character == L'\n') wide += L'\r';
        wide += character;
    }
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* target = ::GlobalLock(memory);
    if (!target) {
        ::GlobalFree(memory);
        return false;
    }
    std::memcpy(target, wide.c_str(), bytes);
    ::GlobalUnlock(memory);
    if (!::OpenClipboard(nullptr)) {
        ::GlobalFree(memory);
        return false;
    }
    ::EmptyClipboard();
    // The clipboard owns the memory once it takes it.
    const bool taken = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    ::CloseClipboard();
    if (!taken) ::GlobalFree(memory);
    return taken;
}

}  // namespace peakwell::win32
