// Where the program finds itself and its settings, asked of the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/platform/running_executable.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/user_config_folder.hpp"

namespace peakwell {
namespace {

namespace fs = std::filesystem;

std::string lowercase(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold;
    // hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST(SystemFolders, TheRunningExecutableIsThisTestProgram) {
    const auto path = runningExecutable();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
    // The stem leaves out an extension such as .exe, so one name fits every system.
    EXPECT_EQ(path->stem(), fs::path("core_platform_tests"));
}

TEST(SystemFolders, TheSettingsLiveInTheProgramsFolderOfTheUsersConfiguration) {
    const auto user = userConfigFolder();
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->is_absolute());
    const auto folder = programSettingsFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), *user);
    // Compared in lowercase because the folder is "Peakwell" on a Mac and "peakwell" on Linux.
    EXPECT_EQ(lowercase(folder->filename().string()), "peakwell");
    // The store has to use this same folder, not work out one of its own.
    EXPECT_EQ(SettingsStore::standardLocation(), *folder / "defaults.json");
}

}  // namespace
}  // namespace peakwell
