#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "screen_reader_session.hpp"
#include "support/build_folders.hpp"

namespace peakwell::testing {
namespace {

// The desktop's panel reads a tray item from the item itself, over the
// session bus: its title and its tooltip are what a screen reader there
// announces. With a panel on the bus the program's item registers with it
// and names itself "Peakwell".
TEST(TrayAccessibility, TheItemIsAnnouncedAsPeakwell) {
    ScreenReaderSession reader({});
    ASSERT_TRUE(reader.ready());
    ChildProcess panel("/usr/bin/python3", {sourceFolder() + "/tests/ui/accessibility/status_notifier_host.py", "60"},
                       ChildProcess::Options{.environment = reader.busEnvironment(), .discardErrors = false});
    const auto listening = panel.readLine(std::chrono::seconds(20));
    ASSERT_TRUE(listening && listening->find("listening") != std::string::npos) << "the panel did not start";
    ASSERT_TRUE(reader.session().launch());

    const auto line = panel.readLine(std::chrono::seconds(20));
    ASSERT_TRUE(line) << "no tray item registered with the panel";
    const auto item = nlohmann::json::parse(*line, nullptr, false);
    ASSERT_TRUE(item.is_object()) << *line;
    EXPECT_EQ(item.value("title", ""), "Peakwell") << *line;
    // The name, and on a second line the connection's status (which one
    // depends on how far the program got by then).
    const std::string toolTip = item.value("toolTipTitle", "");
    EXPECT_EQ(toolTip.substr(0, toolTip.find('\n')), "Peakwell") << *line;
    EXPECT_NE(toolTip.find('\n'), std::string::npos) << "no status line: " << *line;
    EXPECT_GT(toolTip.size(), toolTip.find('\n') + 1) << "an empty status line: " << *line;
    std::cout << "[ heard    ] tray item: " << item.value("toolTipTitle", "") << "\n";
}

}  // namespace
}  // namespace peakwell::testing
