/*
 * Starts the program at login through a value in the user's registry. The command sits under one
 * key and Task Manager's on/off mark under a second, both with the same value name, so being
 * enabled depends on the two together. Changes return an error text, or nothing on success.
 */
#include "core/platform/run_key_entry.hpp"

#include <windows.h>

#include <vector>

#include "core/platform/windows/windows_text.hpp"

namespace peakwell {
namespace {

std::string failure(const std::string& what, const RunKeyEntry& entry, LSTATUS status) {
    return "cannot " + what + " " + entry.place() + ": " + windows_text::errorText(static_cast<DWORD>(status));
}

// A value of the user's own key: its bytes, nothing when absent, or the
// system's error.
std::variant<std::optional<std::vector<BYTE>>, LSTATUS> valueBytes(const wchar_t* key) {
    // The first call asks for the size, the second fetches the data. A value deleted in between
    // counts as absent; one that grew in between comes back as an error.
    DWORD size = 0;
    LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, key, RunKeyEntry::valueName, RRF_RT_ANY, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) return status;
    std::vector<BYTE> bytes(size);
    status = ::RegGetValueW(HKEY_CURRENT_USER, key, RunKeyEntry::valueName, RRF_RT_ANY, nullptr, bytes.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) return status;
    bytes.resize(size);
    return bytes;
}

// An absent value counts as deleted, so disabling twice, or enabling with no mark present,
// succeeds.
LSTATUS deleteValue(const wchar_t* key) {
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, RunKeyEntry::valueName);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

std::string RunKeyEntry::place() const {
    return "HKEY_CURRENT_USER\\" + windows_text::utf8(runKey) + "\\" + windows_text::utf8(valueName);
}

std::variant<bool, std::string> RunKeyEntry::enabled() const {
    const auto run = valueBytes(runKey);
    if (const auto* status = std::get_if<LSTATUS>(&run)) return failure("read", *this, *status);
    // Presence is enough: the stored command is not compared with any path.
    if (!std::get<0>(run)) return false;
    // Switched off in Task Manager: the mark's first byte is odd (2 on, 3 off).
    const auto approved = valueBytes(approvedKey);
    // A mark that is absent, empty or unreadable leaves the entry enabled.
    if (const auto* mark = std::get_if<0>(&approved); mark && *mark && !(*mark)->empty()) {
        return ((*mark)->front() & 1U) == 0;
    }
    return true;
}

std::optional<std::string> RunKeyEntry::enable(const std::filesystem::path& executable) const {
    // Quoted, so that a path with spaces ("C:\Program Files\...") is one
    // program and not a program with arguments.
    const std::wstring command = L"\"" + executable.wstring() + L"\"";
    // The size is in bytes and includes the terminating zero: a quoted command of 10 characters
    // takes 22 bytes.
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    LSTATUS status = ::RegSetKeyValueW(HKEY_CURRENT_USER, runKey, valueName, REG_SZ, command.c_str(), bytes);
    if (status != ERROR_SUCCESS) return failure("write", *this, status);
    // An odd mark left from before would keep enabled() false despite the new command. If this
    // step fails, the command is already written and stays.
    status = deleteValue(approvedKey);
    if (status != ERROR_SUCCESS) return failure("switch on", *this, status);
    return std::nullopt;
}

std::optional<std::string> RunKeyEntry::disable() const {
    const LSTATUS status = deleteValue(runKey);
    if (status != ERROR_SUCCESS) return failure("remove", *this, status);
    return std::nullopt;
}

}  // namespace peakwell
