#include "core/shell/start_at_login_command.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/platform/autostart_entry.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell {
namespace {

namespace fs = std::filesystem;

TEST(StartAtLoginCommand, SwitchesOnReportsAndSwitchesOff) {
    testing::TemporaryFolder folder;
    const fs::path config = folder.path() / "config";
    const fs::path file = config / "autostart" / "peakwell.desktop";
    const fs::path program = "/opt/peakwell/bin/peakwell";
    const std::string on = "Start at login: on (" + file.string() + ")\n";
    const std::string off = "Start at login: off\n";

    EXPECT_EQ(runStartAtLogin(std::nullopt, config, program), (StartAtLoginOutcome{0, off, ""}));
    EXPECT_EQ(runStartAtLogin(true, config, program), (StartAtLoginOutcome{0, on, ""}));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(runStartAtLogin(std::nullopt, config, std::nullopt), (StartAtLoginOutcome{0, on, ""}));
    EXPECT_EQ(runStartAtLogin(false, config, std::nullopt), (StartAtLoginOutcome{0, off, ""}));
    EXPECT_FALSE(fs::exists(file));
}

TEST(StartAtLoginCommand, FailsWithStatusOneAndAMessage) {
    testing::TemporaryFolder folder;
    const fs::path& config = folder.path();
    std::ofstream(config / "autostart") << "a file where the folder belongs";

    struct Case {
        std::optional<bool> request;
        std::optional<fs::path> config;
        std::optional<fs::path> executable;
        std::string error;
    } cases[] = {
        {std::nullopt, std::nullopt, "/usr/bin/peakwell",
         "peakwell: start at login: neither XDG_CONFIG_HOME nor HOME names an absolute folder\n"},
        {true, config, std::nullopt, "peakwell: start at login: cannot tell where this program is installed\n"},
        {true, config, "/usr/bin/peakwell",
         "peakwell: start at login: cannot create the folder " + (config / "autostart").string() + ": "},
    };
    for (const auto& c : cases) {
        const auto outcome = runStartAtLogin(c.request, c.config, c.executable);
        EXPECT_EQ(outcome.exitStatus, 1) << c.error;
        EXPECT_EQ(outcome.output, "") << c.error;
        EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << outcome.error;
        EXPECT_EQ(outcome.error.back(), '\n');
    }
}

}  // namespace
}  // namespace peakwell
