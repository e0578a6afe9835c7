/*
 * Tests how SettingsStore keeps typed values in a JSON file, through restarts, damaged files and
 * several stores on one file. Where a separate process matters, startChild launches this program
 * again with a mode in its environment, and the child writes through its own store and reports by
 * its exit code. The parent then reads the file back through a new store or as plain JSON. Tests
 * that use files work in a temporary folder of their own, removed when they end.
 */
#include "core/platform/settings_store.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

// Stands outside the namespace so that it names the C library's own variable; startChild copies
// the environment from it.
extern char** environ;

namespace peakwell {
namespace {

namespace fs = std::filesystem;

// ---- the child side: this test program re-executed in a helper mode --------
//
// PEAKWELL_SETTINGS_CHILD names the mode, PEAKWELL_SETTINGS_FILE the file. The
// mode runs before the test framework starts and ends the process.

const std::vector<std::string> kArray = {"Input", "Playback", "Output \xE2\x80\x94 \xC3\xBC"};

// Returns the exit code of the child: 0 when no write error is left at the end, 1 when there is
// one, 2 for a mode it does not know.
int runChildMode(const std::string& mode) {
    // Null when the parent sets no file, as for write-standard, which does not use it; write needs
    // it.
    const char* file = std::getenv("PEAKWELL_SETTINGS_FILE");
    if (mode == "write") {
        SettingsStore store(file);
        store.setObject("string", std::string("127.0.0.1"));
        store.setInteger("integer", -9001);
        // The number is 2^53 + 1. A double would round it to 9007199254740992, so a detour through
        // floating point would show up in the tests.
        store.setInteger("large", 9'007'199'254'740'993);  // not a double's integer
        store.setDouble("double", 0.1);
        // A whole number stored as a double has to come back as a double, so the file must say 2.0
        // and not 2.
        store.setDouble("wholeDouble", 2.0);
        store.setDouble("hugeDouble", 1e20);
        store.setBool("yes", true);
        store.setBool("no", false);
        store.setInteger("one", 1);
        store.setObject("array", kArray);
        store.setObject("emptyArray", std::vector<std::string>{});
        return store.lastWriteError() ? 1 : 0;
    }
    if (mode == "write-standard") {
        SettingsStore store(SettingsStore::standardLocation());
        store.setBool("pinned", true);
        return store.lastWriteError() ? 1 : 0;
    }
    return 2;
}

// Initializing this constant is what runs the child, since it happens before main. It has to stay
// below kArray, which the write mode uses, because such variables are initialized in the order of
// their definition. _Exit then ends the process without running destructors of static objects or
// exit handlers; the stores are local to runChildMode and already gone.
[[maybe_unused]] const bool childModeHandled = [] {
    if (const char* mode = std::getenv("PEAKWELL_SETTINGS_CHILD")) std::_Exit(runChildMode(mode));
    return false;
}();

// ---- the test side ----------------------------------------------------------

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "peakwell-settings-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place. If it fails, path_ stays empty and
        // the destructor removes nothing.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        // Passing an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Starts this program again in a helper mode with the given environment
// changes (an empty value removes the variable).
pid_t startChild(const std::string& mode, const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        // Searching backwards from position 0 tests just the start of the entry. The = belongs to
        // the name, so that HOME does not also match an entry such as HOMEDRIVE=C.
        for (const auto& [name, value] : environment) replaced |= text.rfind(name + "=", 0) == 0;
        if (!replaced) entries.push_back(text);
    }
    entries.push_back("PEAKWELL_SETTINGS_CHILD=" + mode);
    for (const auto& [name, value] : environment) {
        if (!value.empty()) entries.push_back(std::string(name).append("=").append(value));
    }
    // These pointers lead into the strings of entries, so that list must be complete before they
    // are taken and must live until the spawn; a later push_back could move the strings.
    std::vector<char*> envp;
    envp.reserve(entries.size());
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // On Linux this link leads to the running program by its full path, so it also works after the
    // standard location test has changed the current folder.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno, so anything but 0 means that
    // no child was started.
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

int waitForExit(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait with EINTR although the child is still running; the wait is
    // then simply taken up again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Gives -1 when the child could not be started or did not exit normally, which cannot be confused
// with the codes 0 to 2 of runChildMode.
int runChild(const std::string& mode, const std::vector<std::pair<std::string, std::string>>& environment) {
    const pid_t pid = startChild(mode, environment);
    if (pid < 0) return -1;
    const int status = waitForExit(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    // Opening a stream does not create folders. The temporary stream in the next statement closes
    // at its end, so the content is there for whoever reads next.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsStore, EveryTypeSurvivesANewProcess) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "peakwell" / "defaults.json";
    // The peakwell folder does not exist yet, so the child's first write has to create it.
    ASSERT_EQ(runChild("write", {{"PEAKWELL_SETTINGS_FILE", file.string()}}), 0);

    const SettingsStore store(file);
    EXPECT_EQ(store.objectForKey("string"), SettingsValue(std::string("127.0.0.1")));
    EXPECT_EQ(store.stringForKey("string"), "127.0.0.1");
    EXPECT_EQ(store.objectForKey("integer"), SettingsValue(std::int64_t{-9001}));
    EXPECT_EQ(store.integerForKey("integer"), -9001);
    EXPECT_EQ(store.integerForKey("large"), 9'007'199'254'740'993);
    EXPECT_EQ(store.objectForKey("double"), SettingsValue(0.1));
    EXPECT_EQ(store.objectForKey("wholeDouble"), SettingsValue(2.0));
    EXPECT_EQ(store.objectForKey("hugeDouble"), SettingsValue(1e20));
    EXPECT_EQ(store.objectForKey("array"), SettingsValue(kArray));
    EXPECT_EQ(store.stringArrayForKey("array"), kArray);
    EXPECT_EQ(store.stringArrayForKey("emptyArray"), std::vector<std::string>{});

    // A boolean stays a boolean, distinguishable from the number 1.
    EXPECT_EQ(store.objectForKey("yes"), SettingsValue(true));
    EXPECT_EQ(store.objectForKey("no"), SettingsValue(false));
    EXPECT_EQ(store.objectForKey("one"), SettingsValue(std::int64_t{1}));
    EXPECT_TRUE(store.boolForKey("yes"));
    EXPECT_FALSE(store.boolForKey("no"));

    // Absent keys.
    EXPECT_EQ(store.objectForKey("absent"), std::nullopt);
    EXPECT_EQ(store.stringForKey("absent"), std::nullopt);
    EXPECT_EQ(store.stringArrayForKey("absent"), std::nullopt);
    // Integer and boolean getters fall back to 0 and false, so they cannot tell an absent key from
    // a stored zero; objectForKey can.
    EXPECT_EQ(store.integerForKey("absent"), 0);
    EXPECT_FALSE(store.boolForKey("absent"));
}

TEST(SettingsStore, FileIsOneJsonObjectWithEachValueInItsType) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    ASSERT_EQ(runChild("write", {{"PEAKWELL_SETTINGS_FILE", file.string()}}), 0);
    const std::string text = readFile(file);
    // The raw text is searched because a parsed number no longer shows how it was written. The
    // comma after "one": 1 rules out forms such as 1.0.
    for (const char* member :
         {"\"integer\": -9001", "\"one\": 1,", "\"large\": 9007199254740993", "\"double\": 0.1", "\"wholeDouble\": 2.0",
          "\"hugeDouble\": 1.0e+20", "\"yes\": true", "\"no\": false", "\"string\": \"127.0.0.1\""}) {
        EXPECT_NE(text.find(member), std::string::npos) << member << "\n" << text;
    }
    const auto json = nlohmann::json::parse(text);
    ASSERT_TRUE(json.is_object());
    EXPECT_TRUE(json["integer"].is_number_integer());
    EXPECT_TRUE(json["wholeDouble"].is_number_float());
    EXPECT_TRUE(json["yes"].is_boolean());
    EXPECT_TRUE(json["array"].is_array());
}

TEST(SettingsStore, WritesAreVisibleAtOnceAndReplaceTheType) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    SettingsStore store(file);
    store.setInteger("key", 3);
    EXPECT_EQ(store.integerForKey("key"), 3);
    store.setBool("key", true);
    EXPECT_EQ(store.objectForKey("key"), SettingsValue(true));
    // A second store reads the file anew, so this holds only if setBool has reached the disk by
    // the time it returns.
    EXPECT_EQ(SettingsStore(file).objectForKey("key"), SettingsValue(true));
    EXPECT_FALSE(store.lastWriteError());

    SettingsStore memory;  // no file at all
    memory.setDouble("opacity", 0.5);
    EXPECT_EQ(memory.objectForKey("opacity"), SettingsValue(0.5));
}

TEST(SettingsStore, EveryUnparsableFileIsKeptUnderANameOfItsOwn) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    // One text is cut off, two are valid JSON without an object at the top, and the last is no
    // text at all. Its length is given because a C string would end at the leading zero byte.
    const std::vector<std::string> broken = {"{\"pinned\": tru", "[1, 2]", "\"text\"", std::string("\x00\x01", 2)};
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        writeFile(file, text);
        SettingsStore store(file);
        EXPECT_EQ(store.objectForKey("pinned"), std::nullopt);
        // Opening the store is enough to move the file aside; that must not wait for the first
        // write, and it does not count as a write error.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(store.lastWriteError());

        store.setBool("pinned", true);
        EXPECT_EQ(SettingsStore(file).objectForKey("pinned"), SettingsValue(true));
    }
    // The first copy keeps its name; later ones are numbered, none replaced.
    const std::vector<std::string> copies = {"defaults.json.corrupt", "defaults.json.corrupt-2",
                                             "defaults.json.corrupt-3", "defaults.json.corrupt-4"};
    for (std::size_t i = 0; i < broken.size(); ++i) EXPECT_EQ(readFile(folder.path() / copies[i]), broken[i]) << i;
}

TEST(SettingsStore, TwoStoresOfOneFileKeepEachOthersKeys) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    SettingsStore first(file);
    SettingsStore second(file);  // loaded before the first one writes
    first.setBool("pinned", true);
    // This store loaded before pinned was written and does not know it. Writing out just its own
    // values would lose that key, so a write has to start from what the file holds now.
    second.setDouble("viewerOpacity", 0.5);
    first.setInteger("channels.Input", 4);

    const SettingsStore reloaded(file);
    EXPECT_EQ(reloaded.objectForKey("pinned"), SettingsValue(true));
    EXPECT_EQ(reloaded.objectForKey("viewerOpacity"), SettingsValue(0.5));
    EXPECT_EQ(reloaded.objectForKey("channels.Input"), SettingsValue(std::int64_t{4}));
    // Each store still serves what it read and wrote itself.
    EXPECT_EQ(second.objectForKey("pinned"), std::nullopt);
}

TEST(SettingsStore, TemporaryFilesOfAWriterKilledMidWriteAreRemovedAtTheNextStart) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    writeFile(file, "{\"pinned\": true}");
    writeFile(folder.path() / "defaults.json.tmp-Ab12Cd", "{\"pinned\": fa");
    writeFile(folder.path() / "other.json.tmp-Ab12Cd", "not ours");
    // Opening the store does the cleaning. It goes by the settings file's own name, so the
    // leftover of defaults.json disappears while that of other.json stays.
    const SettingsStore store(file);
    EXPECT_EQ(store.objectForKey("pinned"), SettingsValue(true));
    EXPECT_FALSE(fs::exists(folder.path() / "defaults.json.tmp-Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder.path() / "other.json.tmp-Ab12Cd"));
}

TEST(SettingsStore, MembersOfOtherTypesAreKeptButNotRead) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    writeFile(file, R"({"nested": {"a": [1, null]}, "mixed": [1, "x"], "nothing": null, "pinned": false})");
    SettingsStore store(file);
    EXPECT_EQ(store.objectForKey("nested"), std::nullopt);
    // A list counts as a value only when all its elements are strings, and the 1 in this one rules
    // it out.
    EXPECT_EQ(store.objectForKey("mixed"), std::nullopt);
    EXPECT_EQ(store.objectForKey("pinned"), SettingsValue(false));
    // A member that cannot be read can still be replaced by its key. The write must carry nested
    // and nothing along unchanged.
    store.setObject("mixed", std::string("now a string"));
    store.setBool("pinned", true);

    const auto json = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(json["nested"], nlohmann::json::parse(R"({"a": [1, null]})"));
    // Asks for presence, since a null member that was kept must be told apart from one that was
    // lost.
    EXPECT_TRUE(json.contains("nothing"));
    EXPECT_EQ(json["mixed"], "now a string");
    EXPECT_EQ(json["pinned"], true);
}

TEST(SettingsStore, StandardLocationFollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* name;
        std::string xdgConfigHome;  // relative to the folder; "" unset; "rel:" a relative path
        std::string expected;       // relative to the folder
    };
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME set", "config", "config/peakwell/defaults.json"},
        {"XDG_CONFIG_HOME unset", "", "home/.config/peakwell/defaults.json"},
        {"XDG_CONFIG_HOME relative", "rel:config", "home/.config/peakwell/defaults.json"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryFolder folder;
        const fs::path home = folder.path() / "home";
        fs::create_directories(home);
        std::string xdg;
        if (testCase.xdgConfigHome.rfind("rel:", 0) == 0) {
            // Cuts off the four characters of "rel:", so the child is given plain "config". Such a
            // relative value has to be ignored in favour of HOME.
            xdg = testCase.xdgConfigHome.substr(4);
        } else if (!testCase.xdgConfigHome.empty()) {
            xdg = (folder.path() / testCase.xdgConfigHome).string();
        }
        // Run the child inside the folder so that a relative path would land there too.
        const fs::path previous = fs::current_path();
        fs::current_path(folder.path());
        // In the unset case xdg is empty, which makes startChild leave the variable out even if
        // the parent has it.
        const int result = runChild("write-standard", {{"XDG_CONFIG_HOME", xdg}, {"HOME", home.string()}});
        // Goes back before the assertion below can leave the test, because the temporary folder is
        // deleted on the way out and must not be the current one.
        fs::current_path(previous);
        ASSERT_EQ(result, 0);
        const fs::path expected = folder.path() / testCase.expected;
        EXPECT_TRUE(fs::exists(expected)) << expected;
        // When the expected path lies under home, nothing may have been written to config. In the
        // first case the second half is false, so the file found there is no failure.
        EXPECT_FALSE(fs::exists(folder.path() / "config" / "peakwell") && testCase.expected.rfind("home", 0) == 0);
        EXPECT_EQ(SettingsStore(expected).objectForKey("pinned"), SettingsValue(true));
    }
}

}  // namespace
}  // namespace peakwell
