/*
 * Converts between UTF-8 and the UTF-16 that Windows calls take, asking the converter for the
 * length first and filling a string of that size second; error descriptions arrive as UTF-16 and
 * pass through the same conversion.
 */
#include "core/platform/windows/windows_text.hpp"

namespace peakwell::windows_text {

std::wstring wide(std::string_view utf8) {
    // The converter fails on a length of 0, so empty text returns before the call.
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
    return result;
}

std::string utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), result.data(), size, nullptr,
                          nullptr);
    return result;
}

std::string errorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = length > 0 && text != nullptr ? utf8(std::wstring_view(text, length)) : std::string();
    // FormatMessageW allocated this buffer, so it is released with LocalFree once its text is
    // copied.
    if (text != nullptr) ::LocalFree(text);
    // "Access is denied.\r\n" loses its line break and full stop and becomes "Access is denied".
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    return result.empty() ? "Unknown error " + std::to_string(error) : result;
}

}  // namespace peakwell::windows_text
