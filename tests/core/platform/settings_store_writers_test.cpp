// The settings file shared by real processes: writers killed at random
// moments, and a file the writing user cannot read. Every writer here is
// the settings-writer program (the program's own store in a loop).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TemporaryFolder;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One settings-writer process and the values it has acknowledged so far. It
// starts at `first`; the file already holds first - 1 (from earlier writers)
// unless `first` is 1.
class Writer {
public:
    Writer(const fs::path& file, std::string key, std::int64_t first)
        : key_(std::move(key)),
          process_(testing::builtExecutable("settings-writer"), {file.string(), key_, std::to_string(first)}) {
        if (first > 1) acknowledged_ = first - 1;
    }

    const std::string& key() const { return key_; }
    ChildProcess& process() { return process_; }
    // The last value the writer printed, that is whose setter had returned.
    std::optional<std::int64_t> acknowledged() const { return acknowledged_; }

    // Reads what the writer has printed by now, or, with `untilEnd`, everything
    // up to the end of its output.
    void readOutput(bool untilEnd) {
        while (auto line = process_.readLine(untilEnd ? 10s : 0ms)) take(*line);
    }
    // Waits until the writer has loaded the file and is about to store.
    bool waitUntilLoaded() {
        while (!loaded_) {
            const auto line = process_.readLine(30s);
            if (!line) return false;
            take(*line);
        }
        return true;
    }

private:
    void take(const std::string& line) {
        if (line.rfind("loaded ", 0) == 0) {
            loaded_ = true;
        } else {
            acknowledged_ = std::stoll(line);
        }
    }

    std::string key_;
    ChildProcess process_;
    bool loaded_ = false;
    std::optional<std::int64_t> acknowledged_;
};

// The file's members, or nothing when it does not parse as one JSON object.
std::optional<nlohmann::json> fileObject(const fs::path& file) {
    auto json = nlohmann::json::parse(readFile(file), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return std::nullopt;
    return json;
}

std::optional<std::int64_t> storedNumber(const nlohmann::json& object, const std::string& key) {
    if (!object.contains(key) || !object[key].is_number_integer()) return std::nullopt;
    return object[key].get<std::int64_t>();
}

// Two writers of different keys in a burst, each killed with SIGKILL at a
// random moment: after every kill the file parses, the killed writer's last
// acknowledged value is there (or the one it stored just before the kill,
// whose line it had not printed yet), and the living writer's key holds at
// least what it has acknowledged.
TEST(SettingsStoreWriters, TwoWritersKilledAtRandomKeepEveryAcknowledgedValue) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "peakwell" / "defaults.json";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::map<std::string, std::int64_t> next = {{"writerA", 1}, {"writerB", 1}};

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<Writer>> writers;
        writers.reserve(next.size());
        for (const auto& [key, first] : next) writers.push_back(std::make_unique<Writer>(file, key, first));
        if (random() % 2 == 1) std::swap(writers[0], writers[1]);  // which one is killed first
        for (auto& writer : writers) ASSERT_TRUE(writer->waitUntilLoaded()) << writer->key();

        for (auto& killed : writers) {
            const auto runFor = std::chrono::microseconds(2'000 + random() % 60'000);
            const auto until = std::chrono::steady_clock::now() + runFor;
            while (std::chrono::steady_clock::now() < until) {
                for (auto& writer : writers) writer->readOutput(false);
                std::this_thread::sleep_for(200us);
            }
            ASSERT_TRUE(killed->process().signal(SIGKILL));
            killed->readOutput(true);
            const auto status = killed->process().wait(10s);
            ASSERT_TRUE(status && WIFSIGNALED(*status)) << "the writer ended by itself";

            for (auto& writer : writers) writer->readOutput(false);
            if (!fs::exists(file)) {
                // Killed before anything was stored (a slow start): then nothing was acknowledged.
                for (auto& writer : writers) EXPECT_FALSE(writer->acknowledged()) << writer->key();
                continue;
            }
            const auto object = fileObject(file);
            ASSERT_TRUE(object) << readFile(file);
            for (auto& writer : writers) {
                const bool dead = !writer->process().running();
                const auto stored = storedNumber(*object, writer->key());
                const auto acknowledged = writer->acknowledged();
                SCOPED_TRACE(writer->key() + (dead ? " (killed)" : " (running)"));
                if (!acknowledged) continue;  // nothing acknowledged yet
                ASSERT_TRUE(stored) << readFile(file);
                EXPECT_GE(*stored, *acknowledged);
                if (dead) {
                    EXPECT_LE(*stored, *acknowledged + 1);
                }
            }
        }
        // The next round goes on from the highest value either writer reached.
        const auto object = fileObject(file).value_or(nlohmann::json::object());
        for (auto& writer : writers) {
            const std::int64_t reached =
                std::max(storedNumber(object, writer->key()).value_or(0), writer->acknowledged().value_or(0));
            next[writer->key()] = std::max(next[writer->key()], reached + 1);
        }
    }
    // Both writers got somewhere.
    EXPECT_GT(next["writerA"], 1);
    EXPECT_GT(next["writerB"], 1);
}

// Makes a settings file the writer cannot read. Root reads every file, so
// as root the writer runs as nobody and the file is root's own (as one left
// by an earlier run as root would be); otherwise the file has mode 000.
struct UnreadableCase {
    const char* name;
    bool folderInThePlaceOfTheFile;
    friend void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsStoreUnreadableFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(SettingsStoreUnreadableFile, IsKeptAndReportedAndNothingIsWrittenOverIt) {
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv to drop to nobody";
    constexpr uid_t nobody = 65534;

    TemporaryFolder folder;
    const fs::path settings = folder.path() / "peakwell";
    const fs::path file = settings / "defaults.json";
    fs::create_directories(settings);
    const std::string contents = "{\n  \"pinned\": true,\n  \"probe\": 41\n}\n";
    if (GetParam().folderInThePlaceOfTheFile) {
        fs::create_directories(file);
        std::ofstream(file / "keep") << contents;
    } else {
        std::ofstream(file) << contents;
        fs::permissions(file, asRoot ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
    }
    if (asRoot) {
        // The writer may enter the folders and write in its settings folder,
        // where a careless writer could rename over the file it cannot read.
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        ASSERT_EQ(::chown(settings.c_str(), nobody, nobody), 0);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);

    ChildProcess::Options options;
    options.errorsToOutput = true;
    const std::string writer = testing::builtExecutable("settings-writer");
    const std::vector<std::string> arguments = {file.string(), "probe", "7", "2"};
    std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups", writer};
    asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
    ChildProcess process(asRoot ? "/usr/bin/setpriv" : writer, asRoot ? asNobody : arguments, options);

    std::vector<std::string> lines;
    while (auto line = process.readLine(10s)) lines.push_back(*line);
    const auto status = process.wait(10s);
    ASSERT_TRUE(status);
    // The very same file (or folder), untouched, and nothing beside it but the lock.
    struct stat after {};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    fs::permissions(file, fs::perms::owner_all);
    EXPECT_EQ(readFile(GetParam().folderInThePlaceOfTheFile ? file / "keep" : file), contents);
    for (const auto& entry : fs::directory_iterator(settings)) {
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(name == "defaults.json" || name == "defaults.json.lock") << name;
    }

    // It served the defaults, kept its values in memory, reported the file
    // once, and ended with the problem still reported.
    const std::string problem = "peakwell: settings: " + file.string() + " cannot be read";
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind(problem, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("it is kept as it is"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "loaded 0");
    EXPECT_EQ(lines[2], "7");
    EXPECT_EQ(lines[3], "8");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsStoreUnreadableFile,
                         ::testing::Values(UnreadableCase{"FileTheUserCannotRead", false},
                                           UnreadableCase{"FolderInThePlaceOfTheFile", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace peakwell
