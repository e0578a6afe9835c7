#include "core/shell/share_command.hpp"

#include <gtest/gtest.h>

#include "core/platform/settings_store.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell {
namespace {

TEST(ShareCommand, KeepsTheChoiceSaysWhatItIsAndTellsARunningProgramOfChangesOnly) {
    testing::TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    SettingsStore settings(file);
    int told = 0;
    const auto tell = [&told] { ++told; };

    EXPECT_EQ(runShareCommand(std::nullopt, settings, tell), (CommandOutcome{0, "Sharing: off\n", ""}));
    EXPECT_EQ(runShareCommand(true, settings, tell), (CommandOutcome{0, "Sharing: on\n", ""}));
    EXPECT_EQ(told, 1);
    // Kept on disk, under the key the menu's row uses.
    EXPECT_TRUE(SettingsStore(file).boolForKey("sharesMobileMeters"));
    EXPECT_EQ(runShareCommand(true, settings, tell), (CommandOutcome{0, "Sharing: on\n", ""}));
    EXPECT_EQ(runShareCommand(std::nullopt, settings, tell), (CommandOutcome{0, "Sharing: on\n", ""}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(runShareCommand(false, settings, tell), (CommandOutcome{0, "Sharing: off\n", ""}));
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(SettingsStore(file).boolForKey("sharesMobileMeters"));
}

}  // namespace
}  // namespace peakwell
