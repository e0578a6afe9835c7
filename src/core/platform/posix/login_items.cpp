/*
 * Picks the login entry for a platform passed as an argument, so the choice doesn't depend on the
 * system it runs on. The answer is either the entry or a sentence saying why there is none, and a
 * folder is checked before it is dereferenced.
 */
#include "core/platform/login_item.hpp"

#include "core/platform/autostart_entry.hpp"
#include "core/platform/launch_agent_entry.hpp"

namespace peakwell {

LoginItemChoice loginItemFor(HostPlatform platform, const LoginFolders& folders, const std::string& bundleIdentifier) {
    switch (platform) {
        case HostPlatform::gnuLinux:
            if (!folders.config) return std::string("neither XDG_CONFIG_HOME nor HOME names an absolute folder");
            return std::make_unique<AutostartEntry>(*folders.config);
        case HostPlatform::macOS:
            if (!folders.home) return std::string("HOME names no absolute folder");
            return std::make_unique<LaunchAgentEntry>(*folders.home, bundleIdentifier);
        case HostPlatform::windows: break;
    }
    // The registry exists on Windows alone.
    return std::string("this build starts programs at login through files, not the Windows registry");
}

}  // namespace peakwell
