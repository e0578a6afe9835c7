#include "core/platform/user_config_folder.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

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
        EXPECT_EQ(userConfigFolder(c.xdgConfigHome, c.home), c.folder)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace peakwell
