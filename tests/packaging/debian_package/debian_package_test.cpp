#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "installed_tree.hpp"

namespace peakwell::testing {
namespace {

namespace fs = std::filesystem;

// The Debian package CPack makes from this build, next to a plain install.
class DebianPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.ok()) << tree.log();
        const fs::path output = tree.scratch("package");
        const auto made = runTool(
            PEAKWELL_CPACK_COMMAND,
            {"-G", "DEB", "--config", std::string(PEAKWELL_BUILD_DIR) + "/CPackConfig.cmake", "-B", output.string()});
        ASSERT_TRUE(made.succeeded()) << joined(made);
        for (const auto& name : filesUnder(output)) {
            if (name.find('/') == std::string::npos && name.ends_with(".deb")) package = output / name;
        }
        ASSERT_FALSE(package.empty()) << joined(made);
    }

    std::string field(const std::string& name) const {
        const auto value = runTool("dpkg-deb", {"--field", package.string(), name});
        return value.lines.empty() ? std::string() : value.lines.front();
    }

    InstalledTree tree;
    fs::path package;
};

TEST_F(DebianPackageTest, HoldsTheFilesOfAnInstallUnderSlashUsr) {
    const fs::path root = tree.scratch("unpacked");
    const auto unpacked = runTool("dpkg-deb", {"-x", package.string(), root.string()});
    ASSERT_TRUE(unpacked.succeeded()) << joined(unpacked);
    std::vector<std::string> expected;
    for (const auto& file : filesUnder(tree.prefix())) expected.push_back("usr/" + file);
    EXPECT_EQ(filesUnder(root), expected);
    EXPECT_EQ(::access((root / "usr/bin/peakwell").c_str(), X_OK), 0);
    // The user unit starts the packaged program.
    EXPECT_NE(readText(root / "usr/lib/systemd/user/peakwell.service").find("\nExecStart=/usr/bin/peakwell\n"),
              std::string::npos);

    const auto version = runTool((tree / "bin/peakwell").string(), {"--version"});
    ASSERT_EQ(version.lines.size(), 1u);
    EXPECT_EQ(field("Package"), "peakwell");
    EXPECT_EQ("peakwell " + field("Version"), version.lines.front());
    const auto architecture = runTool("dpkg", {"--print-architecture"});
    ASSERT_EQ(architecture.lines.size(), 1u);
    EXPECT_EQ(field("Architecture"), architecture.lines.front());
    EXPECT_EQ(package.filename().string(), "peakwell_" + field("Version") + "_" + architecture.lines.front() + ".deb");
}

// The package that installed `library` (a path ldd gave) on this machine.
std::string packageOwning(const std::string& library) {
    // Debian's merged /usr: the same file may be listed under either name.
    for (const std::string& path : {library, library.starts_with("/usr/") ? library.substr(4) : "/usr" + library}) {
        const auto owner = runTool("dpkg", {"-S", path});
        if (owner.succeeded() && !owner.lines.empty()) {
            const std::string& line = owner.lines.front();
            return line.substr(0, line.find_first_of(':'));
        }
    }
    return {};
}

TEST_F(DebianPackageTest, DependsOnThePackagesOfEverySharedLibraryTheProgramsNeed) {
    // Package names of the Depends field, without versions.
    std::set<std::string> depends;
    std::stringstream items(field("Depends"));
    for (std::string item; std::getline(items, item, ',');) {
        const auto name = std::regex_replace(item, std::regex("^\\s*([a-z0-9.+-]+).*$"), "$1");
        depends.insert(name);
    }
    // The platform plugins Qt loads at run time, which no library names.
    EXPECT_TRUE(depends.contains("qt6-qpa-plugins"));

    std::set<std::string> needed;
    for (const std::string program : {"peakwell", "peakwell-sim", "peakwell-peer"}) {
        const std::string binary = (tree / ("bin/" + program)).string();
        std::map<std::string, std::string> resolved;  // soname -> path
        for (const auto& line : runTool("ldd", {binary}).lines) {
            std::smatch match;
            if (std::regex_search(line, match, std::regex("^\\s*(\\S+) => (/\\S+)"))) resolved[match[1]] = match[2];
        }
        for (const auto& line : runTool("readelf", {"-d", binary}).lines) {
            std::smatch match;
            if (!std::regex_search(line, match, std::regex("\\(NEEDED\\).*\\[(.+)\\]"))) continue;
            ASSERT_TRUE(resolved.contains(match[1])) << program << " needs " << match[1] << ", which ldd did not find";
            const std::string owner = packageOwning(resolved[match[1]]);
            ASSERT_FALSE(owner.empty()) << "no package owns " << resolved[match[1]];
            needed.insert(owner);
        }
    }
#ifdef PEAKWELL_LOADED_LIBRARY
    // The page server's library, which the program loads when sharing starts.
    std::string loaded;
    for (const auto& line : runTool("/sbin/ldconfig", {"-p"}).lines) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^\\s*(\\S+) \\(.*\\) => (/\\S+)")) &&
            match[1] == PEAKWELL_LOADED_LIBRARY) {
            loaded = match[2];
        }
    }
    ASSERT_FALSE(loaded.empty()) << PEAKWELL_LOADED_LIBRARY << " is not installed";
    needed.insert(packageOwning(loaded));
#endif
    // Qt, Avahi and the C and C++ runtimes among them.
    for (const char* name : {"libqt6widgets6", "libqt6core6", "libavahi-client3", "libstdc++6", "libc6"}) {
        EXPECT_TRUE(needed.contains(name)) << name;
    }
    for (const auto& name : needed)
        EXPECT_TRUE(depends.contains(name)) << name << " is missing from Depends: " << field("Depends");
}

// Debian's package checker finds no error in the package, and of its
// warnings only those accepted here, each for its reason.
TEST_F(DebianPackageTest, LintianFindsNoErrorAndOnlyAcceptedWarnings) {
    // Tag -> why the package keeps it. None so far: lintian 2.116 warns of
    // nothing in this package (its informational tags are not checked).
    const std::map<std::string, std::string> acceptedWarnings = {};
    const auto checked = runTool("lintian", {"--tag-display-limit", "0", package.string()});
    // It exits with 0 when it read the package and found no error.
    EXPECT_EQ(exitCode(checked), 0) << joined(checked);
    for (const auto& line : checked.lines) {
        std::smatch match;
        if (!std::regex_search(line, match, std::regex("^([EW]): peakwell[^:]*: ([a-z0-9.+-]+)"))) continue;
        if (match[1] == "E") ADD_FAILURE() << "error: " << line;
        if (match[1] == "W" && !acceptedWarnings.contains(match[2])) ADD_FAILURE() << "warning: " << line;
    }
}

}  // namespace
}  // namespace peakwell::testing
