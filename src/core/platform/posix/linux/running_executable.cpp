/*
 * Finds the program's path through a link the kernel keeps, turning a failed read into nothing
 * instead of an exception.
 */
#include "core/platform/running_executable.hpp"

#include <system_error>

namespace peakwell {

std::optional<std::filesystem::path> runningExecutable() {
    // Linux names it in /proc.
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace peakwell
