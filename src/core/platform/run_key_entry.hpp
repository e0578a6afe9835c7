#pragma once

#include <string>

#include "core/platform/login_item.hpp"

namespace peakwell {

// The value "Peakwell" in the user's Run key (runKey, under
// HKEY_CURRENT_USER), holding the quoted path of the program: Windows starts
// what it names when the user logs in. Task Manager's Startup page switches
// an entry off without removing it, by a value of the same name under
// Explorer\StartupApproved\Run whose first byte is odd; such an entry is
// reported off, and switching it on clears that mark. (Windows only.)
class RunKeyEntry final : public LoginItem {
public:
    static constexpr const wchar_t* runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const wchar_t* approvedKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    static constexpr const wchar_t* valueName = L"Peakwell";

    std::string place() const override;
    std::variant<bool, std::string> enabled() const override;
    std::optional<std::string> enable(const std::filesystem::path& executable) const override;
    std::optional<std::string> disable() const override;
};

}  // namespace peakwell
