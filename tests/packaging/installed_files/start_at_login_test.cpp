/*
 * Runs the installed program with `--start-at-login` and compares its exit code, its printed text
 * and the desktop entry on disk. GoogleTest builds a new fixture for each test, so each one gets
 * its own install and its own home and configuration folders, and no test can see an entry left by
 * another. The runs of the program go through one helper, which sets the environment and joins
 * error output to standard output, so a single string comparison covers both.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "installed_tree.hpp"

namespace peakwell::testing {
namespace {

namespace fs = std::filesystem;

// The installed program asked about starting at login, with a configuration
// folder of the test's own and no display (the option never needs one).
class StartAtLoginTest : public ::testing::Test {
protected:
    // The install itself runs in the constructor of `tree`. A fatal failure here keeps GoogleTest
    // from running the test body against a broken tree.
    void SetUp() override { ASSERT_TRUE(tree.ok()) << tree.log(); }

    CommandOutput peakwell(const std::vector<std::string>& arguments, const std::string& configHome) {
        // An entry with `=` sets a variable, even to nothing: an empty `configHome` gives
        // `XDG_CONFIG_HOME=`, which is set but empty. The bare names remove their variables.
        return runTool((tree / "bin/peakwell").string(), arguments,
                       {"XDG_CONFIG_HOME=" + configHome, "HOME=" + home.string(), "DISPLAY", "WAYLAND_DISPLAY",
                        "QT_QPA_PLATFORM"});
    }

    // The order of these members matters: `home` and `config` are made by `tree`, and `entry` is
    // built from `config`.
    InstalledTree tree;
    fs::path home = tree.scratch("home");
    fs::path config = tree.scratch("config");
    fs::path entry = config / "autostart/peakwell.desktop";
};

TEST_F(StartAtLoginTest, CreatesReportsAndRemovesTheEntryThatStartsTheInstalledProgram) {
    const std::string on = "Start at login: on (" + entry.string() + ")\n";
    const std::string off = "Start at login: off\n";

    auto result = peakwell({"--start-at-login"}, config.string());
    EXPECT_EQ(exitCode(result), 0);
    EXPECT_EQ(joined(result), off);

    result = peakwell({"--start-at-login", "on"}, config.string());
    EXPECT_EQ(exitCode(result), 0);
    EXPECT_EQ(joined(result), on);
    ASSERT_TRUE(fs::is_regular_file(entry));
    // The installed program, by its absolute path.
    const auto keys = desktopEntryKeys(entry);
    // Equality with the canonical path also shows that the value carries no quotes or arguments
    // and that symbolic links are resolved.
    EXPECT_EQ(keys.at("Exec"), fs::canonical(tree / "bin/peakwell").string());
    EXPECT_TRUE(fs::equivalent(keys.at("Exec"), tree / "bin/peakwell"));
    const auto validation = runTool("desktop-file-validate", {entry.string()});
    EXPECT_EQ(exitCode(validation), 0) << joined(validation);
    EXPECT_EQ(joined(validation), "");

    result = peakwell({"--start-at-login"}, config.string());
    EXPECT_EQ(exitCode(result), 0);
    EXPECT_EQ(joined(result), on);

    result = peakwell({"--start-at-login", "off"}, config.string());
    EXPECT_EQ(exitCode(result), 0);
    EXPECT_EQ(joined(result), off);
    EXPECT_FALSE(fs::exists(entry));

    // It answered without starting the program: no settings were made.
    EXPECT_FALSE(fs::exists(config / "peakwell"));
}

TEST_F(StartAtLoginTest, WithoutAnAbsoluteConfigurationHomeTheEntryGoesIntoDotConfig) {
    for (const std::string& configHome : {std::string(""), std::string("relative/config")}) {
        const auto result = peakwell({"--start-at-login", "on"}, configHome);
        EXPECT_EQ(exitCode(result), 0) << joined(result);
        EXPECT_TRUE(fs::is_regular_file(home / ".config/autostart/peakwell.desktop")) << "'" << configHome << "'";
        // Without this the second round could pass on the entry that the first one wrote.
        fs::remove_all(home / ".config");
    }
}

TEST_F(StartAtLoginTest, AnUnknownValueIsStatusTwoAndAFailedWriteStatusOne) {
    auto result = peakwell({"--start-at-login", "maybe"}, config.string());
    EXPECT_EQ(exitCode(result), 2);
    EXPECT_EQ(joined(result), "peakwell: --start-at-login takes 'on' or 'off', not 'maybe'\n");

    // A file where the autostart folder belongs cannot be written into, not
    // even by root.
    std::ofstream(config / "autostart") << "in the way";
    result = peakwell({"--start-at-login", "on"}, config.string());
    EXPECT_EQ(exitCode(result), 1);
    // `rfind` with position 0 matches only at the start, so the system's own reason after the last
    // colon is left open.
    EXPECT_EQ(joined(result).rfind(
                  "peakwell: start at login: cannot create the folder " + (config / "autostart").string() + ": ", 0),
              0u)
        << joined(result);
}

}  // namespace
}  // namespace peakwell::testing
