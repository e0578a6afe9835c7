/*
 * Lists the process's descriptors from the entry names in /proc/self/fd; when that folder can't be
 * opened the list is empty and the count 0.
 */
#include "support/open_descriptors.hpp"

#include <dirent.h>

#include <cstdlib>

namespace peakwell::testing {

std::vector<int> openDescriptors() {
    std::vector<int> found;
    DIR* directory = ::opendir("/proc/self/fd");
    if (directory == nullptr) return found;
    const int own = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips `.` and `..`, which aren't numbers, and the descriptor opendir() itself holds.
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        found.push_back(static_cast<int>(fd));
    }
    ::closedir(directory);
    return found;
}

std::size_t openDescriptorCount() { return openDescriptors().size(); }

}  // namespace peakwell::testing
