/*
 * Writes a running program's sharing state as text and reads that text back for a later command,
 * which falls back on the stored addresses when there is no report.
 */
#include "core/shell/print_url_command.hpp"

#include <sstream>

namespace peakwell {

std::string sharingReport(const SharingStatus& status, const std::vector<std::string>& urls) {
    std::string report = status.text() + "\n";
    for (const auto& url : urls) report += url + "\n";
    return report;
}

CommandOutcome runPrintUrl(const std::optional<std::string>& runningReport,
                           const std::vector<std::string>& storedUrls) {
    std::vector<std::string> urls;
    std::string status;
    if (runningReport) {
        std::istringstream lines(*runningReport);
        // Relies on sharingReport() putting the status first; a line break inside that text would
        // push its remainder into the addresses.
        std::getline(lines, status);
        for (std::string line; std::getline(lines, line);) urls.push_back(line);
    } else {
        urls = storedUrls;
        // Without stored addresses the status stays empty, which selects the message that sharing
        // is off below.
        if (!urls.empty()) status = "Peakwell is not running; while it runs, the meter page is at";
    }
    CommandOutcome outcome;
    if (urls.empty()) {
        outcome.exitStatus = 1;
        // Sharing on but without a page (its port could not be opened, say):
        // what the running program says of it.
        const bool on = !status.empty() && status != SharingStatus().text();
        outcome.error =
            on ? "peakwell: " + status + "\n"
               : "peakwell: sharing is off; switch on \"Share Meters with Mobile\" in the tray menu (or run "
                 "peakwell --share on) to see the meters in a browser\n";
        return outcome;
    }
    // Even on success the status goes to the error text, so the output holds only addresses.
    outcome.error = "peakwell: " + status + "\n";
    for (const auto& url : urls) outcome.output += url + "\n";
    return outcome;
}

}  // namespace peakwell
