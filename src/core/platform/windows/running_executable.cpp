#include "core/platform/running_executable.hpp"

#include <windows.h>

#include <string>

namespace peakwell {

std::optional<std::filesystem::path> runningExecutable() {
    // The buffer grows until the whole path fits (paths may exceed MAX_PATH).
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32'768) return std::nullopt;
        path.resize(path.size() * 2);
    }
    std::filesystem::path result(path);
    if (!result.is_absolute()) return std::nullopt;
    return result;
}

}  // namespace peakwell
