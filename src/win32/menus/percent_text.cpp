/*
 * Writes a percentage by the user's regional settings. The one-argument form reads the pattern and
 * the sign from Windows and passes them to the other, which only joins strings and so gives the
 * same result on any machine.
 */
#include "win32/menus/percent_text.hpp"

#include "win32/platform/windows_api.hpp"

#include "core/platform/windows/windows_text.hpp"

namespace peakwell::win32 {

std::string percentText(int percent, int pattern, const std::string& sign) {
    const std::string number = std::to_string(percent);
    // Pattern 1 and unknown numbers share the default, "85%".
    switch (pattern) {
        case 0: return number + " " + sign;
        case 2: return sign + number;
        case 3: return sign + " " + number;
        default: return number + sign;
    }
}

std::string percentText(int percent) {
    // Stays 1 when the query fails.
    DWORD pattern = 1;
    // LOCALE_RETURN_NUMBER has a DWORD written instead of text, yet the size still counts wchar_t:
    // 4 / 2 = 2.
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IPOSITIVEPERCENT | LOCALE_RETURN_NUMBER,
                    reinterpret_cast<LPWSTR>(&pattern), sizeof(pattern) / sizeof(wchar_t));
    wchar_t sign[8] = L"%";
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SPERCENT, sign, 8) == 0) sign[0] = L'%', sign[1] = L'\0';
    return percentText(percent, static_cast<int>(pattern), windows_text::utf8(sign));
}

}  // namespace peakwell::win32
