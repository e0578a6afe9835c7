#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/shell/command_outcome.hpp"
#include "core/shell/sharing_status.hpp"

namespace peakwell {

// What a running program answers a later `peakwell --print-url`: what
// sharing is doing on the first line, then the meter page's addresses, one a
// line.
std::string sharingReport(const SharingStatus& status, const std::vector<std::string>& urls);

// `peakwell --print-url`: the meter page's addresses on standard output and
// what sharing is doing on standard error. `runningReport` is the running
// program's sharingReport() (none when no program runs); without one, the
// stored choice says where the page will be (`storedUrls`, empty while
// sharing is off). Status 0 when there are addresses to open, else 1.
CommandOutcome runPrintUrl(const std::optional<std::string>& runningReport, const std::vector<std::string>& storedUrls);

}  // namespace peakwell
