/*
 * Finds where the first few user-perceived characters of a UTF-8 text end, as a byte offset, by
 * asking ICU's break iterator. The ICU functions are looked up once at run time and kept in a
 * shared table; when the table is incomplete, the text too long or a call fails, the caller gets
 * no value and must do without.
 */
#include "core/platform/grapheme_clusters.hpp"

#include <windows.h>

#include <climits>
#include <cstdint>

namespace peakwell::grapheme_clusters {

namespace {

// The few declarations of ICU's C interface used here. Windows' icu.dll
// exports them under these plain names; it is loaded when first needed, so
// a system without it (Windows before 10 1903, Wine) runs all the same.
struct UText;
struct UBreakIterator;
using UErrorCode = int;
constexpr int characterBreaks = 0;  // UBRK_CHARACTER
constexpr std::int32_t done = -1;   // UBRK_DONE

struct Icu {
    UText* (*openUTF8)(UText*, const char*, std::int64_t, UErrorCode*) = nullptr;
    UText* (*closeText)(UText*) = nullptr;
    UBreakIterator* (*open)(int, const char*, const char16_t*, std::int32_t, UErrorCode*) = nullptr;
    void (*setText)(UBreakIterator*, UText*, UErrorCode*) = nullptr;
    std::int32_t (*next)(UBreakIterator*) = nullptr;
    void (*close)(UBreakIterator*) = nullptr;

    // One missing export makes the whole table unusable, so no null pointer is ever called.
    bool complete() const { return openUTF8 && closeText && open && setText && next && close; }
};

template <class Function>
void find(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// Loaded once; the library stays loaded for the life of the process.
const Icu& icu() {
    // A failed load is remembered as well: the empty table stays and the library is not tried
    // again.
    static const Icu loaded = [] {
        Icu functions;
        const HMODULE library = ::LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library == nullptr) return functions;
        find(library, "utext_openUTF8", functions.openUTF8);
        find(library, "utext_close", functions.closeText);
        find(library, "ubrk_open", functions.open);
        find(library, "ubrk_setUText", functions.setText);
        find(library, "ubrk_next", functions.next);
        find(library, "ubrk_close", functions.close);
        return functions;
    }();
    return loaded;
}

bool succeeded(UErrorCode status) { return status <= 0; }  // U_SUCCESS

}  // namespace

// Boundaries are byte offsets, as the text was opened as UTF-8. For "e", a two-byte combining
// accent and "x" they are 3 and 4, so a count of 1 gives 3, and a count of 5 gives 4 because the
// iterator runs out first.
std::optional<std::size_t> prefixLength(std::string_view text, std::size_t count) {
    const Icu& functions = icu();
    if (!functions.complete() || text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    UErrorCode status = 0;
    UText* utf8 = functions.openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    // ICU calls return at once when the status already holds a failure, so one check after both
    // opens is enough.
    UBreakIterator* clusters = functions.open(characterBreaks, "", nullptr, 0, &status);
    if (succeeded(status)) functions.setText(clusters, utf8, &status);
    std::optional<std::size_t> end;
    if (succeeded(status)) {
        end = text.size();
        for (std::size_t taken = 0; taken < count; ++taken) {
            const std::int32_t boundary = functions.next(clusters);
            if (boundary == done) break;
            end = static_cast<std::size_t>(boundary);
        }
    }
    // Either open may have failed by itself, so each is released on its own condition.
    if (clusters != nullptr) functions.close(clusters);
    if (utf8 != nullptr) functions.closeText(utf8);
    return end;
}

}  // namespace peakwell::grapheme_clusters
