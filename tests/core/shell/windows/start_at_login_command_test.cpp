// Start at login on Windows: the Run value in the user's own registry (the
// test program's Wine prefix under Wine), read back through the registry API.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/platform/run_key_entry.hpp"
#include "core/shell/start_at_login_command.hpp"

namespace peakwell {
namespace {

// A value of the user's key as text, nothing when absent.
std::optional<std::wstring> stringValue(const wchar_t* key) {
    wchar_t text[1024] = {};
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, RunKeyEntry::valueName, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(text);
}

// Task Manager's mark for an entry: 2 switched on, 3 switched off.
void markApproved(BYTE state) {
    const BYTE mark[12] = {state};
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, RunKeyEntry::approvedKey, RunKeyEntry::valueName, REG_BINARY, mark,
                                sizeof mark),
              ERROR_SUCCESS);
}

LoginItemChoice item() { return loginItemFor(HostPlatform::windows, {}, "org.example.peakwell"); }

TEST(StartAtLoginCommandOnWindows, TheRunValueHoldsTheQuotedProgramAndTaskManagersSwitchCounts) {
    const std::filesystem::path program = L"C:\\Program Files\\Peakwell\\peakwell.exe";
    const std::string on =
        "Start at login: on (HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Peakwell)\n";
    const std::string off = "Start at login: off\n";
    ASSERT_EQ(runStartAtLogin(false, item(), std::nullopt), (StartAtLoginOutcome{0, off, ""}));

    EXPECT_EQ(runStartAtLogin(true, item(), program), (StartAtLoginOutcome{0, on, ""}));
    EXPECT_EQ(stringValue(RunKeyEntry::runKey), L"\"C:\\Program Files\\Peakwell\\peakwell.exe\"");

    // Switched off in Task Manager, then on again by the command.
    markApproved(3);
    EXPECT_EQ(runStartAtLogin(std::nullopt, item(), std::nullopt), (StartAtLoginOutcome{0, off, ""}));
    markApproved(2);
    EXPECT_EQ(runStartAtLogin(std::nullopt, item(), std::nullopt), (StartAtLoginOutcome{0, on, ""}));
    markApproved(3);
    EXPECT_EQ(runStartAtLogin(true, item(), program), (StartAtLoginOutcome{0, on, ""}));

    EXPECT_EQ(runStartAtLogin(false, item(), std::nullopt), (StartAtLoginOutcome{0, off, ""}));
    EXPECT_EQ(stringValue(RunKeyEntry::runKey), std::nullopt);
    EXPECT_EQ(runStartAtLogin(false, item(), std::nullopt), (StartAtLoginOutcome{0, off, ""}));
}

TEST(StartAtLoginCommandOnWindows, OnlyTheRegistryIsBuiltHere) {
    for (const auto platform : {HostPlatform::gnuLinux, HostPlatform::macOS}) {
        const auto outcome = runStartAtLogin(true, loginItemFor(platform, {}, "org.example.peakwell"), L"C:\\p.exe");
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_EQ(outcome.error, "peakwell: start at login: this build starts programs at login the Windows way\n");
    }
}

}  // namespace
}  // namespace peakwell
