#include "core/platform/user_config_folder.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace peakwell {

namespace {

std::optional<std::filesystem::path> knownFolder(const KNOWNFOLDERID& id) {
    wchar_t* folder = nullptr;
    std::optional<std::filesystem::path> result;
    // The path comes as UTF-16 and stays so: a user name in any script works.
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) {
        result = std::filesystem::path(folder);
    }
    ::CoTaskMemFree(folder);
    return result;
}

}  // namespace

std::optional<std::filesystem::path> userConfigFolder() { return knownFolder(FOLDERID_RoamingAppData); }

std::optional<std::filesystem::path> userHomeFolder() { return knownFolder(FOLDERID_Profile); }

std::optional<std::filesystem::path> programSettingsFolder() {
    auto folder = userConfigFolder();
    if (!folder) return std::nullopt;
    return *folder / L"Peakwell";
}

}  // namespace peakwell
