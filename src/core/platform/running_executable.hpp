#pragma once

#include <filesystem>
#include <optional>

namespace peakwell {

// The absolute path of this process's executable, with symbolic links
// resolved (so an entry that starts the program keeps working from any
// current folder); nothing when the system does not say.
std::optional<std::filesystem::path> runningExecutable();

}  // namespace peakwell
