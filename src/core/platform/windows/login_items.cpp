#include "core/platform/login_item.hpp"

#include "core/platform/run_key_entry.hpp"

namespace peakwell {

// Windows keeps its login items in the registry; the file-based kinds of the
// other systems are not built here.
LoginItemChoice loginItemFor(HostPlatform platform, const LoginFolders& /*folders*/,
                             const std::string& /*bundleIdentifier*/) {
    if (platform != HostPlatform::windows) return std::string("this build starts programs at login the Windows way");
    return std::make_unique<RunKeyEntry>();
}

}  // namespace peakwell
