/*
 * Checks the text of a launch agent's property list, first the escaping of a single string and
 * then the whole document built around a label and an executable path. The full comparison fixes
 * every byte, tabs and line ends included, and the last test follows a hostile-looking path
 * through the escaping into its element.
 */
#include "core/platform/launch_agent_text.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

TEST(PropertyListTextTest, WritesTheCharactersXmlReservesAsEntities) {
    struct Case {
        const char* text;
        const char* written;
    };
    // The & has to be handled in the same pass as the rest: if < became &lt; first, a later pass
    // would turn it into &amp;lt;. The two UTF-8 bytes of é pass through unchanged.
    const Case cases[] = {
        {"/Applications/Peakwell.app", "/Applications/Peakwell.app"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"</string><true/>", "&lt;/string&gt;&lt;true/&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &apos;single&apos;"},
        {"/Users/Jos\xC3\xA9/Peakwell", "/Users/Jos\xC3\xA9/Peakwell"},
    };
    for (const auto& c : cases) EXPECT_EQ(propertyListText(c.text), c.written) << c.text;
}

TEST(LaunchAgentPropertyListTest, StartsTheExecutableAloneWhenTheUserLogsIn) {
    EXPECT_EQ(launchAgentPropertyList("org.example.peakwell", "/Applications/Peakwell.app/Contents/MacOS/peakwell"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>Label</key>\n"
              "\t<string>org.example.peakwell</string>\n"
              "\t<key>ProgramArguments</key>\n"
              "\t<array>\n"
              "\t\t<string>/Applications/Peakwell.app/Contents/MacOS/peakwell</string>\n"
              "\t</array>\n"
              "\t<key>RunAtLoad</key>\n"
              "\t<true/>\n"
              "\t<key>ProcessType</key>\n"
              "\t<string>Interactive</string>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(LaunchAgentPropertyListTest, APathCannotAddElementsOfItsOwn) {
    const auto text = launchAgentPropertyList("org.example.peakwell", "/tmp/x</string><string>--demo");
    // The path's tags end up as text inside one string element, so the list still holds a single
    // program argument.
    EXPECT_NE(text.find("<string>/tmp/x&lt;/string&gt;&lt;string&gt;--demo</string>"), std::string::npos) << text;
}

}  // namespace
}  // namespace peakwell
