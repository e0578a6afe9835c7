// The settings file on the system's own file calls: the same tests on every
// system the program is built for.
#include "core/platform/settings_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/platform/settings_file_system.hpp"
#include "core/platform/settings_store.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps line ends as they are on disk, so comparisons are byte for byte. A file that
// cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream closes when the function returns, so the text has left its buffer before the code
// under test opens the file.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Loads through a new SettingsFile, so the answer comes from the disk and not from the object that
// wrote it; a missing key gives nullopt.
std::optional<SettingsValue> valueIn(const fs::path& file, const std::string& key) {
    const auto values = SettingsFile(file).load().document.values;
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // u8string() gives UTF-8 on every system, while string() on Windows depends on the code
        // page. Its characters are char8_t, so they are copied one by one into a plain string.
        const auto name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    // A directory iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A user name in letters beyond ASCII, as Windows puts it into the path of
// every user folder.
const fs::path userFolder = fs::path(u8"J\u00FCrgen \u5C71\u7530 \u00C9lo\u00EFse");

TEST(SettingsFile, AFolderNamedInAnyScriptHoldsTheFileItsLockAndNothingElse) {
    testing::TemporaryFolder temporary;
    const fs::path folder = temporary.path() / userFolder / "Peakwell";
    const fs::path file = folder / "defaults.json";
    {
        // Neither the user's folder nor the one inside it exists yet, so the first write has to
        // create both.
        SettingsStore store(file);
        store.setObject("totalMixHost", std::string("127.0.0.1"));
        store.setInteger("channels.Input", 12);
        store.setBool("pinned", true);
        EXPECT_FALSE(store.lastWriteError());
    }
    const SettingsStore reloaded(file);
    EXPECT_EQ(reloaded.stringForKey("totalMixHost"), std::string("127.0.0.1"));
    EXPECT_EQ(reloaded.objectForKey("channels.Input"), SettingsValue(std::int64_t{12}));
    EXPECT_EQ(reloaded.objectForKey("pinned"), SettingsValue(true));
    // Every write replaced the file whole: no temporary file is left beside it.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"defaults.json", "defaults.json.lock"}));
}

TEST(SettingsFile, AWriteReplacesTheWholeFileAndLeavesItDurable) {
    testing::TemporaryFolder temporary;
    const fs::path file = temporary.path() / "defaults.json";
    writeFile(file, R"({"pinned": false, "viewerOpacity": 0.5})");
    const SettingsFile settings(file);
    // A false result means no error. The document passed here is empty, so viewerOpacity can
    // survive only because the write takes in what the file already holds.
    EXPECT_FALSE(settings.store("pinned", SettingsValue(true), SettingsDocument()));
    // The bytes on disk must equal what a fresh load would write again, so loading and saving
    // alone changes nothing.
    EXPECT_EQ(readFile(file), SettingsFile(file).load().document.text());
    EXPECT_EQ(valueIn(file, "pinned"), SettingsValue(true));
    EXPECT_EQ(valueIn(file, "viewerOpacity"), SettingsValue(0.5));
    EXPECT_FALSE(settings.flush());
    EXPECT_EQ(namesIn(temporary.path()), (std::vector<std::string>{"defaults.json", "defaults.json.lock"}));
}

TEST(SettingsFile, AnUnparsableFileIsMovedAsideBeforeTheNewOneIsWritten) {
    testing::TemporaryFolder temporary;
    const fs::path file = temporary.path() / "defaults.json";
    writeFile(file, "{\"pinned\": tru");
    const SettingsFile settings(file);
    EXPECT_FALSE(settings.store("pinned", SettingsValue(true), SettingsDocument()));
    // The text broke off in the middle of "true"; its bytes must be kept unchanged under the new
    // name.
    EXPECT_EQ(readFile(temporary.path() / "defaults.json.corrupt"), "{\"pinned\": tru");
    EXPECT_EQ(valueIn(file, "pinned"), SettingsValue(true));
}

TEST(SettingsFile, AWriterWaitsWhileAnotherHoldsTheLock) {
    testing::TemporaryFolder temporary;
    const fs::path file = temporary.path() / "defaults.json";
    std::atomic<bool> stored{false};
    std::thread writer;
    {
        // The += extends a copy of the path, giving defaults.json.lock beside the file, where /
        // would have added a folder level. This has to be the same lock file that store() takes.
        const settings_file_system::ExclusiveLock held(fs::path(file) += ".lock");
        ASSERT_FALSE(held.failure());
        // Started while the lock is held but declared outside this block, because joining must
        // wait until the lock is released; a join in here would never return.
        writer = std::thread([&] {
            EXPECT_FALSE(SettingsFile(file).store("pinned", SettingsValue(true), SettingsDocument()));
            stored = true;
        });
        // The pause gives the writer time to get past the lock if it did not wait; by then the
        // flag would be set or the file would exist.
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(stored.load()) << "the write did not wait for the lock";
        EXPECT_FALSE(fs::exists(file));
    }
    writer.join();
    EXPECT_TRUE(stored.load());
    EXPECT_EQ(valueIn(file, "pinned"), SettingsValue(true));
}

}  // namespace
}  // namespace peakwell
