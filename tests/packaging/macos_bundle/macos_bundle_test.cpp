// The macOS bundle's files as the build makes them on any platform: the
// Info.plist and a LaunchAgent read back by libplist's own parser, and the
// .icns file read back by icnsutils.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/platform/launch_agent_text.hpp"
#include "installed_tree.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell::testing {
namespace {

namespace fs = std::filesystem;

const fs::path macosFolder = fs::path(PEAKWELL_BUILD_DIR) / "packaging" / "macos";

// The property list after libplist has parsed it and written it again as
// XML: what a Mac reads of it, whatever the spelling of the source.
std::string parsedAgain(const fs::path& plist, const fs::path& scratch) {
    const fs::path binary = scratch / "parsed.bplist";
    const fs::path xml = scratch / "parsed.plist";
    const auto toBinary = runTool("plistutil", {"-i", plist.string(), "-o", binary.string(), "-f", "bin"});
    EXPECT_TRUE(toBinary.succeeded()) << joined(toBinary);
    const auto toXml = runTool("plistutil", {"-i", binary.string(), "-o", xml.string(), "-f", "xml"});
    EXPECT_TRUE(toXml.succeeded()) << joined(toXml);
    return readText(xml);
}

// The value element that follows `<key>key</key>` in libplist's XML, with
// the whitespace between elements taken out.
std::string valueOf(const std::string& xml, const std::string& key) {
    const std::string flat = std::regex_replace(xml, std::regex(">\\s+<"), "><");
    const std::string marker = "<key>" + key + "</key>";
    const auto at = flat.find(marker);
    if (at == std::string::npos) return "(missing)";
    const auto start = at + marker.size();
    // The value runs to the next key, or to the end of the top dictionary.
    auto end = flat.find("<key>", start);
    if (end == std::string::npos) end = flat.rfind("</dict>");
    return flat.substr(start, end - start);
}

TEST(MacBundleTest, InfoPlistCarriesWhatTheSystemAsksOfAMenuBarProgram) {
    TemporaryFolder scratch;
    const auto xml = parsedAgain(macosFolder / "Info.plist", scratch.path());
    EXPECT_EQ(valueOf(xml, "CFBundleIdentifier"), "<string>org.example.peakwell</string>");
    EXPECT_EQ(valueOf(xml, "CFBundleName"), "<string>Peakwell</string>");
    EXPECT_EQ(valueOf(xml, "CFBundleExecutable"), "<string>peakwell</string>");
    EXPECT_EQ(valueOf(xml, "CFBundleIconFile"), "<string>peakwell.icns</string>");
    EXPECT_EQ(valueOf(xml, "CFBundleShortVersionString"), "<string>" PEAKWELL_VERSION "</string>");
    EXPECT_EQ(valueOf(xml, "LSUIElement"), "<true/>");
    EXPECT_EQ(valueOf(xml, "NSHighResolutionCapable"), "<true/>");
    EXPECT_EQ(valueOf(xml, "LSMinimumSystemVersion"), "<string>13.0</string>");
    EXPECT_EQ(valueOf(xml, "NSBonjourServices"),
              "<array><string>_peakwell._tcp</string><string>_http._tcp</string></array>");
    const auto why = valueOf(xml, "NSLocalNetworkUsageDescription");
    EXPECT_NE(why.find("local network"), std::string::npos) << why;
}

TEST(MacBundleTest, LaunchAgentReadsBackWithItsPathWhole) {
    TemporaryFolder scratch;
    const std::string executable = "/Users/Jos\xC3\xA9/Apps/Tom & Jerry <2>.app/Contents/MacOS/peakwell";
    const fs::path agent = scratch.path() / "org.example.peakwell.plist";
    std::ofstream(agent) << launchAgentPropertyList("org.example.peakwell", executable);
    const auto xml = parsedAgain(agent, scratch.path());
    EXPECT_EQ(valueOf(xml, "Label"), "<string>org.example.peakwell</string>");
    EXPECT_EQ(valueOf(xml, "ProgramArguments"), "<array><string>" + propertyListText(executable) + "</string></array>");
    EXPECT_EQ(valueOf(xml, "RunAtLoad"), "<true/>");
}

TEST(MacBundleTest, IconHoldsEverySizeFromSixteenToFiveHundredTwelve) {
    const auto listing = runTool("icns2png", {"-l", (macosFolder / "peakwell.icns").string()});
    ASSERT_TRUE(listing.succeeded()) << joined(listing);
    const std::string text = joined(listing);
    for (const char* size : {"16x16", "32x32", "48x48", "128x128", "256x256", "512x512"}) {
        EXPECT_NE(text.find(std::string(" ") + size + " 32-bit icon"), std::string::npos) << size << " in\n" << text;
    }
}

}  // namespace
}  // namespace peakwell::testing
