#pragma once

#include <windows.h>

#include "core/connection/connection_help_language.hpp"

namespace peakwell::win32 {

// The fonts of the connection window at one DPI: Windows' own user-interface
// face for the controls, a monospaced one for addresses and ports (their
// digits line up), and for the help text a face that has the language's
// script (Segoe UI has no Chinese, Japanese or Korean; each of those has
// its own face on Windows, and the first of its faces that the system has
// is taken). Sizes are those of the Qt window, in device-independent pixels.
class ConnectionWindowFonts {
public:
    ConnectionWindowFonts() = default;
    ~ConnectionWindowFonts();
    ConnectionWindowFonts(const ConnectionWindowFonts&) = delete;
    ConnectionWindowFonts& operator=(const ConnectionWindowFonts&) = delete;

    // Makes every font for `dpi` and the help text for `language`.
    void make(UINT dpi, ConnectionHelpLanguage language);

    HFONT body() const { return body_; }
    HFONT title() const { return title_; }
    HFONT caption() const { return caption_; }
    HFONT monospaced() const { return monospaced_; }
    HFONT help() const { return help_; }
    HFONT helpTitle() const { return helpTitle_; }
    ConnectionHelpLanguage helpLanguage() const { return language_; }
    UINT dpi() const { return dpi_; }

private:
    void release();

    HFONT body_ = nullptr;
    HFONT title_ = nullptr;
    HFONT caption_ = nullptr;
    HFONT monospaced_ = nullptr;
    HFONT help_ = nullptr;
    HFONT helpTitle_ = nullptr;
    UINT dpi_ = 0;
    ConnectionHelpLanguage language_ = ConnectionHelpLanguage::english;
};

}  // namespace peakwell::win32
