/*
 * Gives tests three helpers that act on the real desktop session: a child process, a temporary
 * change to the user's registry, and a copy of the screen's pixels. The first two do their work in
 * the constructor and undo it in the destructor, so their scope decides how long the effect lasts.
 * A redirect has to be in place before the program that reads the folder starts. A capture holds
 * its own copy of the pixels, so reading or saving it later does not touch the screen.
 */
#include "running_program.hpp"

#include <cstring>
#include <fstream>

#include "core/platform/windows/windows_text.hpp"
#include "support/build_folders.hpp"

namespace peakwell::testing {
namespace {

constexpr wchar_t shellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::wstring path = windows_text::wide(programFolder() + "/" + program);
    // The path is quoted as the first word, so a folder with spaces still reaches the program as
    // one argument.
    std::wstring commandLine = quoted(path);
    for (const auto& argument : arguments) commandLine += L" " + quoted(windows_text::wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into its command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_)) {
        process_ = {};
    }
}

RunningProgram::~RunningProgram() {
    // This check comes first: without a process waitForExit gives nullopt, which running() reads
    // as still running.
    if (!started()) return;
    if (running()) {
        TerminateProcess(process_.hProcess, 1);
        // TerminateProcess only begins the ending, so up to ten seconds are allowed for it to
        // finish before the handles close.
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::optional<DWORD> RunningProgram::waitForExit(double seconds) const {
    if (!started()) return std::nullopt;
    // The wait is in whole milliseconds, so 0.5 becomes 500, and 0 only polls, which is how
    // running() uses it.
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

RoamingFolderRedirect::RoamingFolderRedirect(const std::filesystem::path& folder) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, shellFolders, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    DWORD size = 0;
    // The first query has no buffer and yields only type and size; the second fills the buffer
    // made to that size.
    if (RegQueryValueExW(key, L"AppData", nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
        saved_.resize(size);
        hadValue_ = RegQueryValueExW(key, L"AppData", nullptr, &savedType_, saved_.data(), &size) == ERROR_SUCCESS;
    }
    const std::wstring value = folder.wstring();
    // The size is in bytes and counts the closing null: a path of 9 characters gives (9 + 1) * 2 =
    // 20.
    RegSetValueExW(key, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

RoamingFolderRedirect::~RoamingFolderRedirect() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, shellFolders, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    if (hadValue_) {
        // The saved bytes go back under their saved type, so a value with unexpanded variables
        // stays expandable.
        RegSetValueExW(key, L"AppData", 0, savedType_, saved_.data(), static_cast<DWORD>(saved_.size()));
    } else {
        RegDeleteValueW(key, L"AppData");
    }
    RegCloseKey(key);
}

ScreenCapture::ScreenCapture(const RECT& area) : area_(area) {
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    pixels_.assign(static_cast<std::size_t>(width * height), 0);
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height puts the top row first, which at() and save() both rely on.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GDI may batch drawing, so the copy must be flushed before the bits are read directly.
    GdiFlush();
    std::memcpy(pixels_.data(), bits, pixels_.size() * sizeof(std::uint32_t));
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

ScreenCapture::Rgb ScreenCapture::at(LONG x, LONG y) const {
    const LONG width = area_.right - area_.left;
    // Screen coordinates become an index by row: with left 100, top 50 and width 200, the pixel
    // (103, 52) is at 2 * 200 + 3 = 403.
    const std::uint32_t pixel = pixels_.at(static_cast<std::size_t>((y - area_.top) * width + (x - area_.left)));
    return {double((pixel >> 16) & 0xff), double((pixel >> 8) & 0xff), double(pixel & 0xff)};
}

void ScreenCapture::save(const std::filesystem::path& file) const {
    const LONG width = area_.right - area_.left;
    const LONG height = area_.bottom - area_.top;
    BITMAPFILEHEADER header{};
    BITMAPINFOHEADER info{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    header.bfType = 0x4d42;
    // The pixels follow both headers, at 14 + 40 = 54 bytes; a 2 by 2 area makes a file of 54 + 16
    // = 70.
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = static_cast<DWORD>(header.bfOffBits + pixels_.size() * 4);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels_.data()), static_cast<std::streamsize>(pixels_.size() * 4));
}

}  // namespace peakwell::testing
