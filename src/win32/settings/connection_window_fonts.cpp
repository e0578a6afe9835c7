#include "win32/settings/connection_window_fonts.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

#include <array>
#include <cwchar>
#include <initializer_list>
#include <span>

namespace peakwell::win32 {
namespace {

// Faces in order of preference; the last of each list is what a system
// without the Windows faces (Wine over fontconfig) has.
constexpr std::array latinFaces{L"Segoe UI", L"Tahoma", L"DejaVu Sans"};
constexpr std::array chineseFaces{L"Microsoft YaHei UI", L"Microsoft YaHei", L"Noto Sans CJK SC"};
constexpr std::array japaneseFaces{L"Yu Gothic UI", L"Meiryo UI", L"Noto Sans CJK JP"};
constexpr std::array koreanFaces{L"Malgun Gothic", L"Noto Sans CJK KR"};
constexpr std::array monospacedFaces{L"Consolas", L"Cascadia Mono", L"DejaVu Sans Mono"};

int CALLBACK faceFound(const LOGFONTW* /*font*/, const TEXTMETRICW* /*metrics*/, DWORD /*type*/, LPARAM found) {
    *pointerFromInteger<bool*>(found) = true;
    return 0;
}

bool hasFace(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy_s(query.lfFaceName, face, _TRUNCATE);
    bool found = false;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(screen, &query, faceFound, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    return found;
}

// The first face the system has; the first named when it has none (Windows
// then maps it to a face of its own).
const wchar_t* firstFace(std::span<const wchar_t* const> faces) {
    for (const wchar_t* face : faces) {
        if (hasFace(face)) return face;
    }
    return faces.front();
}

std::span<const wchar_t* const> facesFor(ConnectionHelpLanguage language) {
    switch (language) {
        case ConnectionHelpLanguage::chinese: return chineseFaces;
        case ConnectionHelpLanguage::japanese: return japaneseFaces;
        case ConnectionHelpLanguage::korean: return koreanFaces;
        default: return latinFaces;
    }
}

HFONT makeFont(const wchar_t* face, int pixels, int weight, UINT dpi) {
    LOGFONTW font{};
    // Negative: the height of the characters, not of the cell.
    font.lfHeight = -::MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy_s(font.lfFaceName, face, _TRUNCATE);
    return ::CreateFontIndirectW(&font);
}

}  // namespace

ConnectionWindowFonts::~ConnectionWindowFonts() { release(); }

void ConnectionWindowFonts::make(UINT dpi, ConnectionHelpLanguage language) {
    if (dpi == dpi_ && language == language_ && body_) return;
    release();
    dpi_ = dpi;
    language_ = language;
    const wchar_t* latin = firstFace(latinFaces);
    body_ = makeFont(latin, 13, FW_NORMAL, dpi);
    title_ = makeFont(latin, 17, FW_SEMIBOLD, dpi);
    caption_ = makeFont(latin, 11, FW_NORMAL, dpi);
    monospaced_ = makeFont(firstFace(monospacedFaces), 13, FW_NORMAL, dpi);
    const wchar_t* helpFace = firstFace(facesFor(language));
    help_ = makeFont(helpFace, 13, FW_NORMAL, dpi);
    helpTitle_ = makeFont(helpFace, 17, FW_SEMIBOLD, dpi);
}

void ConnectionWindowFonts::release() {
    for (HFONT* font : {&body_, &title_, &caption_, &monospaced_, &help_, &helpTitle_}) {
        if (*font) ::DeleteObject(*font);
        *font = nullptr;
    }
}

}  // namespace peakwell::win32
