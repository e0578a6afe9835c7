/*
 * Gives fixed environment values to the functions that choose the configuration folders, so the
 * results do not depend on who runs the tests. One table covers the user's folder under the XDG
 * rules, the other the program's own folder on each platform, which is passed in and so need not
 * be the host's.
 */
#include "core/platform/user_config_folder.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

// A null pointer means that the variable is unset, and nullopt that no folder can be named.
struct FolderCase {
    const char* xdgConfigHome;
    const char* home;
    std::optional<std::filesystem::path> folder;
};

TEST(UserConfigFolder, FollowsTheXdgRules) {
    const FolderCase cases[] = {
        {"/home/ana/settings", "/home/ana", "/home/ana/settings"},
        // Unset, empty or relative: ignored for ~/.config.
        {nullptr, "/home/ana", "/home/ana/.config"},
        {"", "/home/ana", "/home/ana/.config"},
        {"settings", "/home/ana", "/home/ana/.config"},
        // Nowhere absolute to go.
        {nullptr, nullptr, std::nullopt},
        {"settings", "home/ana", std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming a null char pointer is undefined, so the message replaces it with "(unset)".
        EXPECT_EQ(userConfigFolder(c.xdgConfigHome, c.home), c.folder)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(ProgramSettingsFolder, IsWhereEachSystemsProgramsKeepTheirs) {
    struct Case {
        HostPlatform platform;
        const char* xdgConfigHome;
        const char* home;
        std::optional<std::filesystem::path> folder;
    };
    // On Linux "peakwell" is added to the folder the XDG rules give; where they give none, as with
    // the relative "home/ana", there is no program folder either.
    const Case cases[] = {
        {HostPlatform::gnuLinux, "/home/ana/settings", "/home/ana", "/home/ana/settings/peakwell"},
        {HostPlatform::gnuLinux, nullptr, "/home/ana", "/home/ana/.config/peakwell"},
        {HostPlatform::gnuLinux, nullptr, "home/ana", std::nullopt},
        // A Mac keeps settings in Application Support, whatever XDG says.
        {HostPlatform::macOS, "/Users/ana/settings", "/Users/ana", "/Users/ana/Library/Application Support/Peakwell"},
        {HostPlatform::macOS, nullptr, "Users/ana", std::nullopt},
        {HostPlatform::macOS, "/Users/ana/settings", nullptr, std::nullopt},
        // Windows' folder is the shell's to name.
        {HostPlatform::windows, "/home/ana/settings", "/home/ana", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(programSettingsFolder(c.platform, c.xdgConfigHome, c.home), c.folder)
            << host_platform::computerNoun(c.platform) << ", " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace peakwell
