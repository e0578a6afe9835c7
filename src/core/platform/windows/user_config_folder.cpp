#include "core/platform/user_config_folder.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace peakwell {

std::optional<std::filesystem::path> userConfigFolder() {
    wchar_t* folder = nullptr;
    std::optional<std::filesystem::path> result;
    // The path comes as UTF-16 and stays so: a user name in any script works.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder))) {
        result = std::filesystem::path(folder);
    }
    ::CoTaskMemFree(folder);
    return result;
}

std::optional<std::filesystem::path> programSettingsFolder() {
    auto folder = userConfigFolder();
    if (!folder) return std::nullopt;
    return *folder / L"Peakwell";
}

}  // namespace peakwell
