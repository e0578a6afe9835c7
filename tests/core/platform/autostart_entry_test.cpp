/*
 * Checks the desktop entry that starts the program at login, using real files in a temporary
 * folder: its path and text, switching it on and off, which contents count as off, and how
 * failures are reported. Every test gets its own folder and an entry below a configuration path
 * that nothing has created yet, so it starts switched off. Switching on or off answers nullopt for
 * success or a message for failure, while asking for the state answers a variant of the state or a
 * message. Two helpers read and write the file directly, so the tests also see what is on disk.
 */
#include "core/platform/autostart_entry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/temporary_folder.hpp"

namespace peakwell {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, so a missing entry shows up as a failed
// comparison.
std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, since ofstream does not. The stream is a temporary that closes
// at the end of its statement, so the text is on disk before the caller goes on.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class AutostartEntryTest : public ::testing::Test {
protected:
    // The order of the members matters: config is built from folder, and entry from config.
    testing::TemporaryFolder folder;
    fs::path config = folder.path() / "config";
    AutostartEntry entry{config};
};

TEST_F(AutostartEntryTest, LivesInTheAutostartFolderOfTheConfiguration) {
    EXPECT_EQ(entry.file(), config / "autostart" / "peakwell.desktop");
}

TEST_F(AutostartEntryTest, StartsTheGivenProgramByItsPath) {
    EXPECT_EQ(AutostartEntry::contents("/usr/bin/peakwell"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Peakwell\n"
              "Comment=Live channel meters of TotalMix FX\n"
              "Exec=/usr/bin/peakwell\n"
              "TryExec=/usr/bin/peakwell\n"
              "Icon=peakwell\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // Exec is one quoted argument; TryExec is a plain string.
    const std::string spaced = AutostartEntry::contents("/opt/my apps/peakwell");
    // The line breaks around the searched text pin a whole line, so the Exec= inside TryExec=
    // cannot match.
    EXPECT_NE(spaced.find("\nExec=\"/opt/my apps/peakwell\"\n"), std::string::npos) << spaced;
    EXPECT_NE(spaced.find("\nTryExec=/opt/my apps/peakwell\n"), std::string::npos) << spaced;
}

TEST_F(AutostartEntryTest, SwitchingOnWritesTheEntryAndOffRemovesIt) {
    EXPECT_EQ(entry.enabled(), (std::variant<bool, std::string>(false)));

    EXPECT_EQ(entry.enable("/usr/bin/peakwell"), std::nullopt);
    EXPECT_EQ(read(entry.file()), AutostartEntry::contents("/usr/bin/peakwell"));
    EXPECT_EQ(entry.enabled(), (std::variant<bool, std::string>(true)));
    struct stat info {};
    ASSERT_EQ(::stat(entry.file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Nothing left beside it from the write.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.file().parent_path()), fs::directory_iterator()), 1);

    // Switching on again replaces whatever the file held.
    write(entry.file(), "[Desktop Entry]\nHidden=true\nExec=/old/peakwell\n");
    EXPECT_EQ(entry.enable("/usr/local/bin/peakwell"), std::nullopt);
    // Comparing the whole text shows that Hidden=true is gone as well; left behind, it would keep
    // the entry off.
    EXPECT_EQ(read(entry.file()), AutostartEntry::contents("/usr/local/bin/peakwell"));

    EXPECT_EQ(entry.disable(), std::nullopt);
    EXPECT_FALSE(fs::exists(entry.file()));
    EXPECT_EQ(entry.enabled(), (std::variant<bool, std::string>(false)));
    // Off when already off is no failure.
    EXPECT_EQ(entry.disable(), std::nullopt);
}

struct ReadingCase {
    const char* text;
    bool enabled;
};

TEST_F(AutostartEntryTest, AnEntryHiddenOrSwitchedOffByTheDesktopIsOff) {
    const ReadingCase cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/peakwell\n", true},
        {"[Desktop Entry]\nExec=/usr/bin/peakwell\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\r\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
        // Only the [Desktop Entry] group counts, and comments are no keys.
        {"[Desktop Entry]\nExec=peakwell\n[Desktop Action quit]\nHidden=true\n", true},
        {"[Desktop Entry]\n# Hidden=true\n", true},
    };
    for (const auto& c : cases) {
        write(entry.file(), c.text);
        EXPECT_EQ(entry.enabled(), (std::variant<bool, std::string>(c.enabled))) << c.text;
    }
}

TEST_F(AutostartEntryTest, FailuresNameTheFileAndTheReason) {
    // A file where the autostart folder belongs: nothing can be written
    // there, whoever runs the test (root included).
    write(config / "autostart", "not a folder");
    const auto notWritten = entry.enable("/usr/bin/peakwell");
    ASSERT_TRUE(notWritten);
    EXPECT_NE(notWritten->find((config / "autostart").string()), std::string::npos) << *notWritten;
    // With a plain file in place of the folder no entry can exist, which reads as off and not as
    // an error.
    EXPECT_EQ(entry.enabled(), (std::variant<bool, std::string>(false)));
    EXPECT_EQ(entry.disable(), std::nullopt);

    // A folder with something in it where the entry belongs: neither read
    // nor removed.
    fs::remove(config / "autostart");
    // The helper creates the parent of "keep", so the path of the entry itself becomes a folder
    // that is not empty.
    write(entry.file() / "keep", "x");
    const auto unread = entry.enabled();
    ASSERT_TRUE(std::holds_alternative<std::string>(unread));
    EXPECT_EQ(std::get<std::string>(unread), "cannot read " + entry.file().string() + ": not a file");
    const auto notRemoved = entry.disable();
    ASSERT_TRUE(notRemoved);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the system's reason open.
    EXPECT_EQ(notRemoved->rfind("cannot remove " + entry.file().string() + ": ", 0), 0u) << *notRemoved;
}

}  // namespace
}  // namespace peakwell
