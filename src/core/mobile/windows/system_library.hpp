#pragma once

#include <windows.h>

namespace peakwell {

// A library of Windows' system folder, loaded only from there (a library of
// that name beside the program or in the working folder is not the
// system's); null when it is not installed.
inline HMODULE loadSystemLibrary(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Looks up `name` in `library` as the function type of `slot`; false when missing.
template <typename Function>
bool lookUpFunction(HMODULE library, const char* name, Function& slot) {
    FARPROC found = GetProcAddress(library, name);
    if (found == nullptr) return false;
    // GetProcAddress gives every function one type; the declaration in the
    // library's header says what it really is.
    slot = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
    return true;
}

}  // namespace peakwell
