/*
 * Checks how runPrintUrl turns a running program's report and a list of stored addresses into
 * output and an exit status. A report, when there is one, decides the outcome; the stored list
 * counts only when no program runs. Addresses go to standard output with status 0, while having
 * none gives status 1 and an explanation on standard error.
 */
#include "core/shell/print_url_command.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

// Expected both from a running program that reports sharing off and from no program with nothing
// stored.
const std::string offText =
    "peakwell: sharing is off; switch on \"Share Meters with Mobile\" in the tray menu (or run peakwell --share on) "
    "to see the meters in a browser\n";

// What a running program reports is what the next `--print-url` prints:
// the addresses on standard output, the status on standard error.
TEST(PrintUrlCommand, ARunningProgramsReportIsPrintedAsItsAddressesAndStatus) {
    SharingStatus on;
    on.enabled = true;
    on.address = "192.0.2.4";
    on.pagePort = 29300;
    on.preferredPagePort = 29300;
    on.companionPort = 29301;
    const std::vector<std::string> urls{"http://192.0.2.4:29300/", "http://studio.local:29300/"};

    EXPECT_EQ(
        runPrintUrl(sharingReport(on, urls), {}),
        (CommandOutcome{0, "http://192.0.2.4:29300/\nhttp://studio.local:29300/\n", "peakwell: " + on.text() + "\n"}));
}

TEST(PrintUrlCommand, WithoutAddressesItSaysWhySharingShowsNoPage) {
    // Enabled but without a page port, so the report carries a status and no addresses.
    SharingStatus waiting;
    waiting.enabled = true;
    waiting.preferredPagePort = 29300;
    struct Case {
        const char* name;
        std::optional<std::string> running;
        std::vector<std::string> stored;
        CommandOutcome expected;
    };
    // The first case stores an address although the running program shares nothing: the report
    // must win, or a page that nobody serves would be printed with status 0.
    const Case cases[] = {
        {"running, sharing off", sharingReport(SharingStatus{}, {}), {"http://192.0.2.4:29300/"}, {1, "", offText}},
        {"running, page not served", sharingReport(waiting, {}), {}, {1, "", "peakwell: " + waiting.text() + "\n"}},
        {"not running, sharing off", std::nullopt, {}, {1, "", offText}},
        {"not running, sharing on",
         std::nullopt,
         {"http://192.0.2.4:29300/"},
         {0, "http://192.0.2.4:29300/\n", "peakwell: Peakwell is not running; while it runs, the meter page is at\n"}},
    };
    for (const Case& c : cases) EXPECT_EQ(runPrintUrl(c.running, c.stored), c.expected) << c.name;
}

}  // namespace
}  // namespace peakwell
