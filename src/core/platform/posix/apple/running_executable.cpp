#include "core/platform/running_executable.hpp"

#include <mach-o/dyld.h>

#include <cstdint>
#include <string>
#include <system_error>

namespace peakwell {

std::optional<std::filesystem::path> runningExecutable() {
    // macOS has no /proc: dyld knows the path the program was started by,
    // which may hold symbolic links and "..", so it is resolved afterwards.
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (size == 0 || _NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
    buffer.resize(buffer.find('\0'));
    std::error_code error;
    auto path = std::filesystem::canonical(buffer, error);
    if (error || !path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace peakwell
