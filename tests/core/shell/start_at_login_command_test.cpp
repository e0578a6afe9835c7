/*
 * Drives runStartAtLogin with items from loginItemFor, using real files in temporary folders. An
 * empty request reports the state, true writes the file that starts the program, and false removes
 * it. Whether start at login is on follows from that file, whose path is part of the report. A
 * platform or folder that gives no usable item also ends in status 1 with a message, not in an
 * exception.
 */
#include "core/shell/start_at_login_command.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/platform/autostart_entry.hpp"
#include "core/platform/launch_agent_text.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell {
namespace {

namespace fs = std::filesystem;

// Becomes the name of the macOS property list; the expected path below spells it out again, so
// both must change together.
const std::string bundleIdentifier = "org.example.peakwell";

// Returns an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each file-based kind, in the user's folders of a temporary home: the file
// it writes and what the file must hold to start the program.
TEST(StartAtLoginCommand, SwitchesOnReportsAndSwitchesOffOnEachSystem) {
    const fs::path program = "/opt/peakwell/bin/peakwell";
    struct Case {
        HostPlatform platform;
        fs::path file;  // under the temporary home
        std::string contents;
    } cases[] = {
        {HostPlatform::gnuLinux, ".config/autostart/peakwell.desktop", AutostartEntry::contents(program)},
        {HostPlatform::macOS, "Library/LaunchAgents/org.example.peakwell.plist",
         launchAgentPropertyList(bundleIdentifier, program.string())},
    };
    for (const auto& c : cases) {
        testing::TemporaryFolder home;
        // The first folder is the configuration folder, used on Linux; the second is the home
        // folder, used on macOS.
        const LoginFolders folders{home.path() / ".config", home.path()};
        // Builds a new item for each command, so that the state has to come from the file and not
        // from an object that remembers it.
        const auto item = [&] { return loginItemFor(c.platform, folders, bundleIdentifier); };
        const fs::path file = home.path() / c.file;
        const std::string on = "Start at login: on (" + file.string() + ")\n";
        const std::string off = "Start at login: off\n";

        EXPECT_EQ(runStartAtLogin(std::nullopt, item(), program), (StartAtLoginOutcome{0, off, ""})) << c.file;
        EXPECT_EQ(runStartAtLogin(true, item(), program), (StartAtLoginOutcome{0, on, ""})) << c.file;
        EXPECT_EQ(contentsOf(file), c.contents) << c.file;
        // Compares the whole mode: the owner may write, everyone may read, and nobody may execute.
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644)) << c.file;
        // The program's path is needed only to switch on; reporting and switching off work without
        // it.
        EXPECT_EQ(runStartAtLogin(std::nullopt, item(), std::nullopt), (StartAtLoginOutcome{0, on, ""})) << c.file;
        EXPECT_EQ(runStartAtLogin(false, item(), std::nullopt), (StartAtLoginOutcome{0, off, ""})) << c.file;
        EXPECT_FALSE(fs::exists(file)) << c.file;
    }
}

TEST(StartAtLoginCommand, FailsWithStatusOneAndAMessage) {
    testing::TemporaryFolder folder;
    const fs::path& config = folder.path();
    // Regular files take the place of folders: `autostart` itself for Linux, and `Library`, the
    // parent of `LaunchAgents`, for macOS. Creating the folder then fails whatever rights the user
    // has, which missing write permission would not ensure.
    std::ofstream(config / "autostart") << "a file where the folder belongs";
    std::ofstream(config / "Library") << "a file where the folder belongs";

    // The first two cases leave out just the folder their platform needs and supply the other, so
    // neither may stand in for the other. The missing executable fails only because the request is
    // to switch on.
    struct Case {
        std::optional<bool> request;
        HostPlatform platform;
        LoginFolders folders;
        std::optional<fs::path> executable;
        std::string error;
    } cases[] = {
        {std::nullopt,
         HostPlatform::gnuLinux,
         {std::nullopt, config},
         "/usr/bin/peakwell",
         "peakwell: start at login: neither XDG_CONFIG_HOME nor HOME names an absolute folder\n"},
        {std::nullopt,
         HostPlatform::macOS,
         {config, std::nullopt},
         "/usr/bin/peakwell",
         "peakwell: start at login: HOME names no absolute folder\n"},
        {std::nullopt,
         HostPlatform::windows,
         {config, config},
         "/usr/bin/peakwell",
         "peakwell: start at login: this build starts programs at login through files, not the Windows registry\n"},
        {true,
         HostPlatform::gnuLinux,
         {config, config},
         std::nullopt,
         "peakwell: start at login: cannot tell where this program is installed\n"},
        {true,
         HostPlatform::gnuLinux,
         {config, config},
         "/usr/bin/peakwell",
         "peakwell: start at login: cannot create the folder " + (config / "autostart").string() + ": "},
        {true,
         HostPlatform::macOS,
         {config, config},
         "/usr/bin/peakwell",
         "peakwell: start at login: cannot create the folder " + (config / "Library" / "LaunchAgents").string() + ": "},
    };
    for (const auto& c : cases) {
        const auto outcome =
            runStartAtLogin(c.request, loginItemFor(c.platform, c.folders, bundleIdentifier), c.executable);
        EXPECT_EQ(outcome.exitStatus, 1) << c.error;
        EXPECT_EQ(outcome.output, "") << c.error;
        // Compares only the start, since the folder errors go on with a reason after the colon
        // that is not fixed here.
        EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << outcome.error;
        // Whatever reason follows, the message must still end its line.
        EXPECT_EQ(outcome.error.back(), '\n');
    }
}

}  // namespace
}  // namespace peakwell
