/*
 * Runs the share command on a settings file in a temporary folder, with a callback in place of the
 * contact to a running program. The callback's result decides who stores a change: on false the
 * command writes it itself, on true it leaves the file alone. A request without a value only
 * reports the state and does not call the callback.
 */
#include "core/shell/share_command.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/platform/settings_store.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell {
namespace {

TEST(ShareCommand, KeepsTheChoiceWhenNoPeakwellRunsAndSaysWhatItIs) {
    testing::TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    SettingsStore settings(file);
    std::vector<bool> told;
    const auto nobodyRuns = [&told](bool on) {
        told.push_back(on);
        return false;
    };

    EXPECT_EQ(runShareCommand(std::nullopt, settings, nobodyRuns), (CommandOutcome{0, "Sharing: off\n", ""}));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(runShareCommand(true, settings, nobodyRuns), (CommandOutcome{0, "Sharing: on\n", ""}));
    // Kept on disk, under the key the menu's row uses.
    EXPECT_TRUE(SettingsStore(file).boolForKey("sharesMobileMeters"));
    EXPECT_EQ(runShareCommand(std::nullopt, settings, nobodyRuns), (CommandOutcome{0, "Sharing: on\n", ""}));
    EXPECT_EQ(runShareCommand(false, settings, nobodyRuns), (CommandOutcome{0, "Sharing: off\n", ""}));
    // A fresh store reads the file again, so the value cannot come from what `settings` holds in
    // memory.
    EXPECT_FALSE(SettingsStore(file).boolForKey("sharesMobileMeters"));
    // Four commands but two entries: the two queries told nobody.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// A running Peakwell keeps its own settings: the change is its to make.
TEST(ShareCommand, HandsTheChangeToARunningPeakwell) {
    testing::TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    SettingsStore settings(file);
    std::vector<bool> told;
    const auto running = [&told](bool on) {
        told.push_back(on);
        return true;
    };
    EXPECT_EQ(runShareCommand(true, settings, running), (CommandOutcome{0, "Sharing: on\n", ""}));
    EXPECT_EQ(told, std::vector<bool>{true});
    // Looks for the key itself, because a stored false would also read as off.
    EXPECT_FALSE(SettingsStore(file).objectForKey("sharesMobileMeters"));
}

}  // namespace
}  // namespace peakwell
